-- Pages of the operating manual for the demo site, one subject per control of the product screen.
SET NAMES UTF8;

INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('NAVEGADOR', 1, 'A barra de navegação percorre o cadastro: primeiro, anterior, próximo e último produto. Os demais botões incluem um produto antes do atual, alteram, gravam ou cancelam a alteração e atualizam os dados com o que os outros terminais gravaram.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('NAVEGADOR', 2, 'Mudar de produto grava a alteração pendente. Para desistir de uma alteração, use o botão de cancelar antes de sair do produto.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('TABELA - Prod. Revenda', 1, 'Mostra todos os suprimentos em forma de tabela (Alt+T). Digite as primeiras letras da descrição para ir direto ao produto; Enter volta à ficha no produto escolhido.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('PESQUISAR - Prod. Revenda', 1, 'Pesquisa um produto pelo código de barras (só números) ou pela descrição (Alt+Q). Quando a descrição não é encontrada exatamente, a lista mostra os nomes mais próximos: escolha com as setas e confirme com Enter.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('EXCLUIR - Prod. Revenda', 1, 'A exclusão pede o código do dia, fornecido pelo supervisor. Sem o código correto o produto não é excluído.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('SAIR - Prod. Revenda', 1, 'Fecha o cadastro (Alt+F ou Esc). Uma alteração que não foi gravada é descartada.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('DCB - Prod. Revenda', 1, 'Digite ou leia com o leitor o código de barras do produto. Quando o código interno estiver vazio, ele recebe o código de barras.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('CÓDIGO - Prod. Revenda', 1, 'O código interno é dado pelo sistema ao incluir um produto. Só altere se a farmácia usar outra numeração; o código não pode repetir o de outro produto.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('DESCRIÇÃO - Prod. Revenda', 1, 'A descrição é gravada sem acentos, com a primeira letra maiúscula. Ao trocar a descrição de um produto com estoque, o sistema pergunta se é o mesmo produto.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('UNIDADE DE ESTOQUE - Prod. Revenda', 1, 'Escolha a unidade em que o produto é contado no estoque (cx, fr, pct, un...). Uma unidade que não está na lista é recusada.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('ESTOQUE MÍNIMO - Prod. Revenda', 1, 'Quantidade abaixo da qual o produto deve ser comprado de novo.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('ESTOQUE MÁXIMO - Prod. Revenda', 1, 'Quantidade que não deve ser ultrapassada numa compra.');
INSERT INTO TUTORIAL (ASSUNTO, PAGINA, TEXTO) VALUES ('CUSTO UNITÁRIO R$ - Prod. Revenda', 1, 'Custo de uma unidade de estoque, em reais. Somente usuários com direito de acesso ao custo podem alterar este campo.');

COMMIT;
