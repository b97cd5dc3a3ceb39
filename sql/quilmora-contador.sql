-- Change counters of the product and lot tables, run after quilmora-esquema.sql by the site tool and
-- criar-base.sh. Every insert, update or delete of a row, by any program of the suite, moves its
-- table's counter MUDANCAS_<table>, so that a screen learns in one short question whether the table
-- changed. MUDANCAS_<table>_TRANSACAO is first raised to at least the writing transaction's number:
-- a reader that finds every transaction up to it ended knows that every counted change is visible.
-- Sequences are outside transactions: a change rolled back still moves the counter, which only
-- costs the screens one comparison more.

CREATE SEQUENCE MUDANCAS_COMPONEN;
CREATE SEQUENCE MUDANCAS_COMPONEN_TRANSACAO;
CREATE SEQUENCE MUDANCAS_ESTLOTE;
CREATE SEQUENCE MUDANCAS_ESTLOTE_TRANSACAO;

SET TERM ^ ;

CREATE TRIGGER MUDANCAS_COMPONEN_CONTAR FOR COMPONEN ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS
  DECLARE ULTIMA BIGINT;
BEGIN
  ULTIMA = GEN_ID(MUDANCAS_COMPONEN_TRANSACAO, 0);
  IF (ULTIMA < CURRENT_TRANSACTION) THEN
    ULTIMA = GEN_ID(MUDANCAS_COMPONEN_TRANSACAO, CURRENT_TRANSACTION - ULTIMA);
  ULTIMA = GEN_ID(MUDANCAS_COMPONEN, 1);
END^

CREATE TRIGGER MUDANCAS_ESTLOTE_CONTAR FOR ESTLOTE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 32000 AS
  DECLARE ULTIMA BIGINT;
BEGIN
  ULTIMA = GEN_ID(MUDANCAS_ESTLOTE_TRANSACAO, 0);
  IF (ULTIMA < CURRENT_TRANSACTION) THEN
    ULTIMA = GEN_ID(MUDANCAS_ESTLOTE_TRANSACAO, CURRENT_TRANSACTION - ULTIMA);
  ULTIMA = GEN_ID(MUDANCAS_ESTLOTE, 1);
END^

SET TERM ; ^

COMMIT;
