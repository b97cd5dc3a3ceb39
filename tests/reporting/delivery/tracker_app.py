"""A small web application on 127.0.0.1 that serves the pages and forms of Mantis, Bugzilla or
FogBugz that the report's dialogue drives, and keeps what it receives in issues.json in the folder
(each issue's fields, and its attachment as issue-N.zip). It stands in for a tracker, which cannot
be installed here.
  --kind KIND       mantis (the default), bugzilla or fogbugz
  --seed FILE       issues to start with (a JSON list of {"summary": ..., "status": ...})
  --refuse-login    every login is refused
  --no-search       the search answers with an error
  --huge-search     the search answers with a page of 10 MB
  --loop-search     the search redirects to itself without end
  --broken-form     the new-issue form is cut off in the middle of its markup
  --tls CERT KEY    serves HTTPS with that certificate
Every request's path is added to paths.log in the folder.
Prints "ready PORT"; ends on SIGTERM.
"""
import argparse
import email
import html
import json
import os
import ssl
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--kind", default="mantis")
parser.add_argument("--seed")
parser.add_argument("--refuse-login", action="store_true")
parser.add_argument("--no-search", action="store_true")
parser.add_argument("--huge-search", action="store_true")
parser.add_argument("--loop-search", action="store_true")
parser.add_argument("--broken-form", action="store_true")
parser.add_argument("--tls", nargs=2)
args = parser.parse_args()
lock = threading.Lock()
issues = json.load(open(args.seed)) if args.seed else []
for number, issue in enumerate(issues, 1):
    issue.setdefault("id", number)
    issue.setdefault("reporter_id", "7")
PROJECTS = {"1": "Tessaly", "2": "Outro sistema"}


def save():
    with open(os.path.join(args.folder, "issues.json"), "w") as f:
        json.dump(issues, f, ensure_ascii=False)


def select(name, options, chosen):
    items = "".join('<option value="%s"%s>%s</option>' % (v, " selected" if v == chosen else "", html.escape(t)) for v, t in options)
    return '<select name="%s">%s</select>' % (name, items)


class Pages(BaseHTTPRequestHandler):
    def page(self, body, status=200):
        data = ("<html><body>%s</body></html>" % body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def signed_in(self):
        return "SESSION=maria" in self.headers.get("Cookie", "")

    def sign_in(self, where):
        self.send_response(302)
        self.send_header("Set-Cookie", "SESSION=maria; path=/")
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def query(self):
        with lock, open(os.path.join(args.folder, "paths.log"), "a") as f:
            f.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        return url.path.rsplit("/", 1)[-1], {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}

    def new_issue(self, fields, files, file_field):
        issue = dict(fields)
        issue["id"] = len(issues) + 1
        issue.setdefault("status", "10")
        issues.append(issue)
        if file_field in files:
            issue["file_name"] = files[file_field][0]
            open(os.path.join(args.folder, "issue-%d.zip" % issue["id"]), "wb").write(files[file_field][1])
        save()
        return issue

    def find(self, number):
        return next((i for i in issues if str(i["id"]) == str(number)), None)


    def form(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        kind = self.headers.get("Content-Type", "")
        if kind.startswith("multipart/form-data"):
            message = email.message_from_bytes(b"Content-Type: " + kind.encode() + b"\r\n\r\n" + body)
            fields, files = {}, {}
            for part in message.get_payload():
                name = part.get_param("name", header="content-disposition")
                if part.get_filename() is not None:
                    files[name] = (part.get_filename(), part.get_payload(decode=True))
                else:
                    fields[name] = part.get_payload(decode=True).decode()
            return fields, files
        return {k: v[0] for k, v in urllib.parse.parse_qs(body.decode(), keep_blank_values=True).items()}, {}

    def log_message(self, *a):
        pass


class Mantis(Pages):
    def do_GET(self):
        name, query = self.query()
        if name == "login_select_proj_page.php" and self.signed_in():
            return self.page("<form action='set_project.php' method='post'>%s</form>" % select("project_id", PROJECTS.items(), ""))
        if name == "login_page.php":
            return self.page("<form action='login.php'><input name=username><input type=password name=password></form>")
        if not self.signed_in():
            return self.redirect("/login_page.php")
        if name == "my_view_page.php":
            return self.page("<h1>Meu painel</h1><p>Projeto: %s</p>" % html.escape(PROJECTS.get(query.get("project", ""), "")))
        if name == "view_all_set.php":
            if args.no_search:
                return self.page("Erro interno", 500)
            if args.loop_search:
                return self.redirect(self.path)
            if args.huge_search:
                return self.page("<p>" + "x" * (10 * 1024 * 1024) + "</p>")
            return self.redirect("/view_all_bug_page.php?" + urllib.parse.urlencode({"search": query.get("search", "")}))
        if name == "view_all_bug_page.php":
            search = query.get("search", "")
            rows = "".join("<tr><td><a href='bug_update_page.php?bug_id=%d'>editar</a></td><td>%s</td></tr>" % (i["id"], html.escape(i["summary"]))
                           for i in issues if search and search in i["summary"])
            return self.page("<form><input type=submit name=reset_query_button value=Reset></form><table>%s</table>" % rows)
        if name == "bug_report_advanced_page.php" and args.broken_form:
            return self.page("<form action='bug_report.php'><input type=hidden name=m_id value=0><sel")
        if name == "bug_report_advanced_page.php":
            return self.page(
                "<form action='bug_report.php' method='post' enctype='multipart/form-data'>"
                "<input type=hidden name=m_id value=0><input type=hidden name=project_id value=1>"
                + select("handler_id", [("0", ""), ("5", "suporte"), ("6", "gerente")], "0")
                + select("category", [("1", "Geral"), ("2", "Falhas")], "1")
                + select("severity", [("10", "recurso"), ("50", "pequeno"), ("60", "grande")], "50")
                + select("priority", [("20", "baixa"), ("30", "normal")], "30")
                + "<input name=platform value='PC'><input type=checkbox name=report_stay>"
                "<input type=hidden name=bug_report_token value='tok-novo'></form>")
        if name == "bug_update_page.php":
            issue = self.find(query.get("bug_id"))
            if not issue:
                return self.page("Issue not found", 404)
            return self.page(
                "<form action='bug_update.php' method='post'><input type=hidden name=bug_id value='%d'>"
                "<input type=hidden name=update_mode value=1>" % issue["id"]
                + select("category", [("1", "Geral"), ("2", "Falhas")], issue.get("category", "2"))
                + select("status", [("10", "novo"), ("50", "atribuído"), ("80", "resolvido"), ("90", "fechado")], str(issue.get("status", "10")))
                + "<input name=build value=''><input name=summary value=\"%s\"><textarea name=description>%s</textarea>"
                "<input type=hidden name=bug_update_token value='tok-editar'></form>" % (html.escape(issue["summary"]), html.escape(issue.get("description", ""))))
        return self.page("Not found", 404)

    def do_POST(self):
        fields, files = self.form()
        name, _ = self.query()
        if name == "login.php":
            if args.refuse_login or fields.get("username") != "maria" or fields.get("password") != "s3nh@":
                return self.redirect("/login_page.php?error=1")
            return self.sign_in("/" + fields.get("return", "my_view_page.php"))
        if not self.signed_in():
            return self.redirect("/login_page.php")
        if name == "set_project.php":
            return self.redirect("/my_view_page.php?project=" + fields.get("project_id", ""))
        with lock:
            if name == "bug_report.php":
                if fields.get("bug_report_token") != "tok-novo":
                    return self.page("APPLICATION ERROR #2800", 200)
                issue = self.new_issue(fields, files, "file")
                return self.page("<a href='view.php?id=%d'>Ver</a>" % issue["id"])
            if name == "bug_update.php":
                issue = self.find(fields.get("bug_id"))
                if not issue or fields.get("bug_update_token") != "tok-editar":
                    return self.page("APPLICATION ERROR #1100", 200)
                # As Mantis does: every field posted is stored, an empty one included.
                issue.update({k: v for k, v in fields.items() if k not in ("bug_id", "update_mode", "bug_update_token")})
                issue.update({"posted": sorted(fields), "updates": issue.get("updates", 0) + 1})
                save()
                return self.page("<a href='view.php?id=%s'>Ver</a>" % issue["id"])
        return self.page("Not found", 404)


class Bugzilla(Pages):
    def do_GET(self):
        name, query = self.query()
        if not self.signed_in():
            return self.page("<form action='relogin.cgi'><input name=Bugzilla_login></form>")
        if name == "buglist.cgi":
            if args.no_search:
                return self.page("Erro interno", 500)
            search = query.get("content", "")
            rows = "".join("<a href='show_bug.cgi?id=%d'>%s</a>" % (i["id"], html.escape(i["short_desc"])) for i in issues if search and search in i["short_desc"])
            return self.page("<table>%s</table>" % rows)
        if name == "enter_bug.cgi":
            if query.get("product") != "Tessaly":
                return self.page("<form action='query.cgi'>Produto inexistente</form>")
            return self.page(
                "<form action='post_bug.cgi' method='post'>" + select("version", [("1.0", "1.0"), ("1.4.2", "1.4.2")], "1.0")
                + select("component", [("Cadastro", "Cadastro"), ("Vendas", "Vendas")], "")
                + select("rep_platform", [("PC", "PC")], "PC") + select("op_sys", [("Linux", "Linux")], "Linux")
                + select("priority", [("P3", "P3")], "P3") + select("bug_severity", [("normal", "normal")], "normal")
                + "<input name=target_milestone value='---'><input name=bug_status value=NEW><input name=cc value=''></form>")
        if name == "show_bug.cgi":
            issue = self.find(query.get("id"))
            if not issue:
                return self.page("Bug not found", 404)
            statuses = [("RESOLVED", "RESOLVED"), ("REOPENED", "REOPENED")] if issue.get("status") == "RESOLVED" else [("NEW", "NEW"), ("RESOLVED", "RESOLVED")]
            # As for a user who may not reassign: no assignee, version, CC or flags on the page.
            return self.page(
                "<form action='process_bug.cgi' method='post'><input type=hidden name=id value='%d'><input type=hidden name=token value='tok-bz'>"
                "<input type=hidden name=delta_ts value='2026-12-01'><input name=short_desc value=\"%s\">" % (issue["id"], html.escape(issue["short_desc"]))
                + select("bug_status", statuses, statuses[0][0]) + "<input name=product value=Tessaly>"
                + select("component", [("Cadastro", "Cadastro"), ("Vendas", "Vendas")], issue.get("component", "Cadastro"))
                + "<textarea name=comment></textarea></form>")
        return self.page("Not found", 404)

    def do_POST(self):
        fields, files = self.form()
        name, _ = self.query()
        if name == "enter_bug.cgi" and not self.signed_in():
            if args.refuse_login or fields.get("Bugzilla_login") != "maria" or fields.get("Bugzilla_password") != "s3nh@":
                return self.redirect("/relogin.cgi")
            return self.sign_in("/index.cgi")
        if not self.signed_in():
            return self.redirect("/relogin.cgi")
        with lock:
            if name == "post_bug.cgi":
                if not fields.get("component"):
                    return self.page("Componente obrigatório")
                issue = self.new_issue(fields, {}, "")
                return self.page("<a href='show_bug.cgi?id=%d'>Bug %d has been added</a>" % (issue["id"], issue["id"]))
            if name == "attachment.cgi":
                issue = self.find(fields.get("bugid"))
                if not issue or "data" not in files:
                    return self.page("Anexo recusado")
                issue.update({"file_name": files["data"][0], "attachment_description": fields.get("description")})
                open(os.path.join(args.folder, "issue-%d.zip" % issue["id"]), "wb").write(files["data"][1])
                save()
                return self.page("<a href='attachment.cgi?id=1'>Anexo 1</a>")
            if name == "process_bug.cgi":
                issue = self.find(fields.get("id"))
                if not issue or fields.get("token") != "tok-bz":
                    return self.page("Alteração recusada")
                # As Bugzilla does: every field posted is stored, an empty one included.
                issue.update({k: v for k, v in fields.items() if k not in ("id", "token", "delta_ts")})
                issue.update({"posted": sorted(fields), "updates": issue.get("updates", 0) + 1})
                save()
                return self.page("<a href='show_bug.cgi?id=%d'>Changes submitted</a>" % issue["id"])
        return self.page("Not found", 404)


class FogBugz(Pages):
    def edit_form(self, issue):
        # An existing case is edited as by a user who may not reassign it: no assignee and no
        # version on its form.
        return self.page(
            "<form action='default.asp?pre=preSubmitBug&sActionToken=tokFB42' method='post' enctype='multipart/form-data'>"
            "<input type=hidden name=command value='%s'><input type=hidden name=ixBug value='%s'><input name=sTitle value=\"%s\">"
            % ("edit" if issue else "new", issue["id"] if issue else "0", html.escape(issue["sTitle"]) if issue else "")
            + select("ixProject", [("1", "Tessaly"), ("2", "Outro")], "1")
            + select("ixArea", [("3", "Tessaly: Geral"), ("4", "Tessaly: Falhas")], issue.get("ixArea", "3") if issue else "3")
            + ("" if issue else select("ixPersonAssignedTo", [("1", "Ninguém"), ("7", "suporte")], "1"))
            + select("ixCategory", [("1", "Bug")], "1") + select("ixFixFor", [("1", "Indefinido")], "1")
            + ("<textarea name=sEvent></textarea>" if issue else "")
            + "<input type=submit name=OK value=OK></form>")

    def do_GET(self):
        name, query = self.query()
        if not self.signed_in():
            return self.page("<a href='default.asp?pre=preLogon'>Entrar</a>")
        if query.get("pre") == "preSearch":
            if args.no_search:
                return self.page("Erro interno", 500)
            search = query.get("searchFor", "")
            rows = "".join("<a href='default.asp?pg=pgEditBug&command=view&ixBug=%d'>%s</a>" % (i["id"], html.escape(i["sTitle"]))
                           for i in issues if search and search in i["sTitle"])
            return self.page("<a href='default.asp?pre=preLogOff'>Sair</a><table>%s</table>" % rows)
        if query.get("pg") == "pgEditBug":
            issue = self.find(query.get("ixBug")) if query.get("command") == "edit" else None
            if query.get("command") == "edit" and not issue:
                return self.page("Caso inexistente", 404)
            return self.edit_form(issue)
        return self.page("Not found", 404)

    def do_POST(self):
        fields, files = self.form()
        _, query = self.query()
        if fields.get("pre") == "preLogon":
            if args.refuse_login or fields.get("sPerson") != "maria" or fields.get("sPassword") != "s3nh@":
                return self.page("Senha incorreta")
            self.send_response(200)
            self.send_header("Set-Cookie", "SESSION=maria; path=/")
            data = b"<html><body><a href='default.asp?pre=preLogOff'>Sair</a></body></html>"
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return self.wfile.write(data)
        if not self.signed_in() or query.get("sActionToken") != "tokFB42":
            return self.page("Recusado")
        with lock:
            if fields.get("command") == "new":
                issue = self.new_issue(fields, files, "File1")
            else:
                issue = self.find(fields.get("ixBug"))
                if not issue:
                    return self.page("Recusado")
                # As FogBugz does: every field posted is stored, an empty one included.
                issue.update({k: v for k, v in fields.items() if k not in ("command", "ixBug")})
                issue.update({"posted": sorted(list(fields) + list(files)), "updates": issue.get("updates", 0) + 1})
                save()
            return self.page("<a href='default.asp?command=resolve&ixBug=%d'>Resolver</a>" % issue["id"])


save()
server = ThreadingHTTPServer(("127.0.0.1", 0), {"mantis": Mantis, "bugzilla": Bugzilla, "fogbugz": FogBugz}[args.kind])
if args.tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls[0], args.tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready %d" % server.server_address[1], flush=True)
server.serve_forever()
