-- The local manual database: one row per page of a subject of the operating manual.

CREATE TABLE TUTORIAL (
  ASSUNTO  VARCHAR(60) NOT NULL,
  PAGINA   INTEGER NOT NULL,
  TEXTO    VARCHAR(1000),
  CONSTRAINT PK_TUTORIAL PRIMARY KEY (ASSUNTO, PAGINA)
);

COMMIT;
