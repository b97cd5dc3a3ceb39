"""An SMTP server on 127.0.0.1 for the delivery tests, on Debian's aiosmtpd.

Each message is stored as msg-N.eml in the folder, with msg-N.envelope (sender and recipients);
everything the server receives goes to received.log, so the tests see each line the client sent.
  --auth-502         AUTH LOGIN is answered "502" (the client must go on)
  --refuse PREFIX    recipients beginning with PREFIX are refused with 550
  --full PREFIX      recipients beginning with PREFIX are refused with 452 (mailbox full)
Prints "ready PORT" once it accepts connections; ends on SIGTERM.
"""
import argparse
import os
import signal

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

parser = argparse.ArgumentParser()
parser.add_argument("folder")
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--auth-502", action="store_true")
parser.add_argument("--refuse", default="")
parser.add_argument("--full", default="")
args = parser.parse_args()
received = open(os.path.join(args.folder, "received.log"), "ab", buffering=0)


class Store:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse and address.startswith(args.refuse):
            return "550 no such user"
        if args.full and address.startswith(args.full):
            return "452 4.2.2 mailbox full"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Store.count += 1
        base = os.path.join(args.folder, "msg-%d" % Store.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".envelope", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        with open(os.path.join(args.folder, "auth.log"), "ab") as f:
            f.write(mechanism.encode() + b" " + auth_data.login + b" " + auth_data.password + b"\n")
    return AuthResult(success=True)


class RecordingSMTP(SMTP):
    def data_received(self, data):
        received.write(data)
        super().data_received(data)

    async def smtp_AUTH(self, arg):
        if args.auth_502:
            await self.push("502 5.5.1 Command not implemented")
            return
        await super().smtp_AUTH(arg)


class RecordingController(Controller):
    def factory(self):
        return RecordingSMTP(self.handler, **self.SMTP_kwargs)


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# The signals are taken by sigwait below, in the main thread, not by the server's thread.
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
port = args.port or free_port()
controller = RecordingController(Store(), hostname="127.0.0.1", port=port, authenticator=authenticator,
                                 auth_required=False, auth_require_tls=False, data_size_limit=64 * 1024 * 1024)
controller.start()
print("ready %d" % port, flush=True)
signal.sigwait([signal.SIGTERM, signal.SIGINT])
controller.stop()
