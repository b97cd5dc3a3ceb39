-- Demo pages of the operating manual.
SET NAMES UTF8;

INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('Cadastro de Produtos', 1, 'Esta tela cadastra os produtos e suprimentos de uso interno da farmácia. Entre com seu nome e senha para liberar a tela.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('Cadastro de Produtos', 2, 'Use Alt+Q para pesquisar um produto pela descrição e Alt+T para ver todos os produtos em tabela.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('Código de Barras', 1, 'Digite ou leia com o leitor o código de barras do produto. Quando o código interno estiver vazio, ele é copiado do código de barras.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('Descrição do Produto', 1, 'A descrição é gravada em minúsculas, com a primeira letra maiúscula e sem acentos.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('Custo Unitário', 1, 'Somente usuários com direito de acesso ao custo podem alterar este campo.');

COMMIT;
