"""An FTP server on 127.0.0.1 for the upload tests, on Debian's python3-pyftpdlib: one user
"suporte" with the password "s3nh@", whose home is the folder's "home" (made here).
Prints "ready PORT"; ends on SIGTERM.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

folder = sys.argv[1]
home = os.path.join(folder, "home")
os.makedirs(os.path.join(home, "relatorios"), exist_ok=True)
authorizer = DummyAuthorizer()
authorizer.add_user("suporte", "s3nh@", home, perm="elradfmw")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0.1  # a refused login answers at once
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print("ready %d" % server.address[1], flush=True)
logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
server.serve_forever()
