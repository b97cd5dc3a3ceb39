-- Generates :QUANTIDADE supply products with varied, realistic descriptions (codes 000001 onward),
-- each with one lot; for load tests and benchmarks.
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE artigo VARCHAR(40);
  DECLARE medida VARCHAR(20);
  DECLARE marca VARCHAR(20);
  DECLARE nome VARCHAR(70);
  DECLARE codigo VARCHAR(20);
  DECLARE unidade VARCHAR(4);
BEGIN
  WHILE (i <= :QUANTIDADE) DO
  BEGIN
    artigo = DECODE(MOD(i, 16), 0, 'Frasco ambar', 1, 'Pote branco', 2, 'Seringa descartavel', 3, 'Luva de procedimento',
                    4, 'Capsula gelatinosa', 5, 'Etiqueta adesiva', 6, 'Saco plastico', 7, 'Tampa rosca',
                    8, 'Agulha descartavel', 9, 'Papel filtro', 10, 'Bisnaga de aluminio', 11, 'Copo dosador',
                    12, 'Pipeta graduada', 13, 'Caixa de papelao', 14, 'Fita adesiva', 'Algodao hidrofilo');
    medida = DECODE(MOD(i / 16, 12), 0, '10ml', 1, '30ml', 2, '60ml', 3, '100ml', 4, '250ml', 5, '500ml',
                    6, 'n 0', 7, 'n 1', 8, 'tamanho p', 9, 'tamanho m', 10, '20x30', '40x25mm');
    marca = DECODE(MOD(i / 192, 8), 0, 'Plastpharma', 1, 'Vidrolar', 2, 'Descarpack', 3, 'Cremer',
                   4, 'Capsugel', 5, 'Supermax', 6, 'Farmaflex', 'Embalarte');
    codigo = LPAD(i, 6, '0');
    nome = artigo || ' ' || medida || ' ' || marca || ' ' || codigo;
    unidade = DECODE(MOD(i, 4), 0, 'un', 1, 'cx', 2, 'pct', 'fr');
    INSERT INTO COMPONEN (CODIGO, COMPONENTE, GRUPO, UNID, CONTROLADA, CUSTOUNITR, DIVISORUNID, QDEESTOQUE,
                          ESTOQUECRITICO, ESTOQUEMAXIMO, FATORCORRECAO, DENSIDADE, USAEXCIPIENTE, DCB, USOCONTINUO,
                          FATORDILUICAO, GRUPOF, UNID_VENDA, USAR_FORMPRECO)
      VALUES (:codigo, :nome, 'SUP', :unidade, 'Não', MOD(:i * 37, 10000) / 100.0, 1, MOD(:i, 500), 10, 1000,
              1, 0, 'S', '789' || LPAD(:i, 10, '0'), 'N', 1, 'N', :unidade, 'S');
    INSERT INTO ESTLOTE (DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOPREVISTO, SALDOCORRENTE, UNIDADE, FABRICANTE,
                         VALIDADE, SITUACAO, LABORATORIO, CONTROLADA)
      VALUES (:nome, 'L' || :codigo, :marca, :codigo, MOD(:i, 500), MOD(:i, 500), :unidade, :marca,
              DATEADD(MOD(:i, 1500) DAY TO DATE '2027-01-01'), 'Estoque', 'Farmacia Morvane', 'Não');
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
