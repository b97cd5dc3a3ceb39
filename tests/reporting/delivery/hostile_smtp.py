"""An SMTP server on 127.0.0.1 that misbehaves in one way, for the delivery tests.
  stall        greets, then never answers
  close-data   takes the session up to DATA and closes the connection in the middle of the message
  long-line    answers HELO with a line of 2 MB that carries no reply code
  out-of-order answers every command with 354
  refuse-auth  answers the password with 535
Everything received goes to received.log in the folder. Prints "ready PORT"; ends on SIGTERM.
"""
import os
import socket
import sys
import threading

mode, folder = sys.argv[1], sys.argv[2]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(5)
print("ready %d" % server.getsockname()[1], flush=True)
log = open(os.path.join(folder, "received.log"), "ab", buffering=0)


def session(conn):
    conn.sendall(b"220 hostile ESMTP\r\n")
    pending = b""
    state = "commands"
    while True:
        data = conn.recv(65536)
        if not data:
            return
        log.write(data)
        if mode == "stall":
            continue
        if state == "data":
            if mode == "close-data":
                conn.close()
                return
            continue
        pending += data
        while b"\r\n" in pending:
            line, pending = pending.split(b"\r\n", 1)
            command = line.upper()
            if mode == "out-of-order":
                conn.sendall(b"354 go ahead\r\n")
            elif state == "user":
                conn.sendall(b"334 UGFzc3dvcmQ6\r\n")
                state = "password"
            elif state == "password":
                conn.sendall(b"535 authentication failed\r\n" if mode == "refuse-auth" else b"235 ok\r\n")
                state = "commands"
            elif mode == "long-line" and command.startswith((b"HELO", b"EHLO")):
                conn.sendall(b"x" * (2 * 1024 * 1024) + b"\r\n")
            elif command.startswith(b"AUTH"):
                conn.sendall(b"334 VXNlcm5hbWU6\r\n")
                state = "user"
            elif command == b"DATA":
                conn.sendall(b"354 send it\r\n")
                state = "data"
            else:
                conn.sendall(b"250 ok\r\n")


while True:
    conn, _ = server.accept()
    threading.Thread(target=session, args=(conn,), daemon=True).start()
