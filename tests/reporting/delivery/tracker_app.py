"""A small web application on 127.0.0.1 that serves the Mantis pages and forms the report's
dialogue drives, and keeps what it receives in issues.json in the folder (each issue's fields, and
its attachment as issue-N.zip). It stands in for a tracker, which cannot be installed here.
  --seed FILE       issues to start with (a JSON list of {"summary": ..., "status": ...})
  --refuse-login    every login is refused
  --no-search       the search answers with an error
  --huge-search     the search answers with a page of 10 MB
  --loop-search     the search redirects to itself without end
  --broken-form     the new-issue form is cut off in the middle of its markup
Prints "ready PORT"; ends on SIGTERM.
"""
import argparse
import email
import html
import json
import os
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--seed")
parser.add_argument("--refuse-login", action="store_true")
parser.add_argument("--no-search", action="store_true")
parser.add_argument("--huge-search", action="store_true")
parser.add_argument("--loop-search", action="store_true")
parser.add_argument("--broken-form", action="store_true")
args = parser.parse_args()
lock = threading.Lock()
issues = json.load(open(args.seed)) if args.seed else []
for number, issue in enumerate(issues, 1):
    issue.setdefault("id", number)
PROJECTS = {"1": "Tessaly", "2": "Outro sistema"}


def save():
    with open(os.path.join(args.folder, "issues.json"), "w") as f:
        json.dump(issues, f, ensure_ascii=False)


def select(name, options, chosen):
    items = "".join('<option value="%s"%s>%s</option>' % (v, " selected" if v == chosen else "", html.escape(t)) for v, t in options)
    return '<select name="%s">%s</select>' % (name, items)


class Mantis(BaseHTTPRequestHandler):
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
        return "MANTIS_STRING_COOKIE=maria" in self.headers.get("Cookie", "")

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

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        name = url.path.rsplit("/", 1)[-1]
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
            issue = next((i for i in issues if str(i["id"]) == query.get("bug_id")), None)
            if not issue:
                return self.page("Issue not found", 404)
            return self.page(
                "<form action='bug_update.php' method='post'><input type=hidden name=bug_id value='%d'>"
                "<input type=hidden name=update_mode value=1>" % issue["id"]
                + select("category", [("1", "Geral"), ("2", "Falhas")], issue.get("category", "2"))
                + select("status", [("10", "novo"), ("50", "atribuído"), ("80", "resolvido"), ("90", "fechado")], str(issue.get("status", "10")))
                + "<input name=summary value=\"%s\"><textarea name=description>%s</textarea>"
                "<input type=hidden name=bug_update_token value='tok-editar'></form>" % (html.escape(issue["summary"]), html.escape(issue.get("description", ""))))
        return self.page("Not found", 404)

    def do_POST(self):
        fields, files = self.form()
        name = urllib.parse.urlsplit(self.path).path.rsplit("/", 1)[-1]
        if name == "login.php":
            if args.refuse_login or fields.get("username") != "maria" or fields.get("password") != "s3nh@":
                return self.redirect("/login_page.php?error=1")
            self.send_response(302)
            self.send_header("Set-Cookie", "MANTIS_STRING_COOKIE=maria; path=/")
            self.send_header("Location", "/" + fields.get("return", "my_view_page.php"))
            self.send_header("Content-Length", "0")
            return self.end_headers()
        if not self.signed_in():
            return self.redirect("/login_page.php")
        if name == "set_project.php":
            return self.redirect("/my_view_page.php?project=" + fields.get("project_id", ""))
        with lock:
            if name == "bug_report.php":
                if fields.get("bug_report_token") != "tok-novo":
                    return self.page("APPLICATION ERROR #2800", 200)
                issue = dict(fields)
                issue["id"] = len(issues) + 1
                issue["status"] = "10"
                issues.append(issue)
                if "file" in files:
                    issue["file_name"] = files["file"][0]
                    open(os.path.join(args.folder, "issue-%d.zip" % issue["id"]), "wb").write(files["file"][1])
                save()
                return self.page("<a href='view.php?id=%d'>Ver</a>" % issue["id"])
            if name == "bug_update.php":
                issue = next((i for i in issues if str(i["id"]) == fields.get("bug_id")), None)
                if not issue or fields.get("bug_update_token") != "tok-editar":
                    return self.page("APPLICATION ERROR #1100", 200)
                issue.update({"summary": fields.get("summary", ""), "build": fields.get("build", ""), "updates": issue.get("updates", 0) + 1})
                save()
                return self.page("<a href='view.php?id=%s'>Ver</a>" % issue["id"])
        return self.page("Not found", 404)

    def log_message(self, *a):
        pass


save()
server = ThreadingHTTPServer(("127.0.0.1", 0), Mantis)
print("ready %d" % server.server_address[1], flush=True)
server.serve_forever()
