// A program that fails for real in the way its first argument names, so that the tests can watch
// the library intercept it from outside. It prints what the tests need to know on standard error.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <barrier>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "inlined_check.h"
#include "vigrunlog/TVigrunApplication.h"
#include "vigrunlog/VigrunLog.h"

class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};
class EBaseFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class EDerivedFailure : public EBaseFailure {
  using EBaseFailure::EBaseFailure;
};
class EOtherFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

extern "C" __attribute__((noinline)) void ThrowingFunction(const char* what) {
  volatile int guard = 1;
  if (guard) throw EDerivedFailure(what);
}

// Three calls deep, each using what the next returns so that no call becomes a jump.
extern "C" __attribute__((noinline)) int ThirdLevel(int n) {
  if (n > 0) throw EDerivedFailure("three calls deep");
  return n;
}
extern "C" __attribute__((noinline)) int SecondLevel(int n) {
  const int r = ThirdLevel(n + 1);
  return r * 3 + 1;
}
extern "C" __attribute__((noinline)) int FirstLevel(int n) {
  const int r = SecondLevel(n + 1);
  return r * 5 + 2;
}

// An earlier call leaves a return address deep in the stack (LeaveTrace's, into EarlierCall), where
// the failing chain's frames later lie without overwriting it: ChainMiddle's buffer is never written.
extern "C" __attribute__((noinline)) void LeaveTrace(volatile char* room) { room[0] = 1; }
extern "C" __attribute__((noinline)) int EarlierCall() {
  volatile char room[768];
  LeaveTrace(room);
  return room[0];
}
extern "C" __attribute__((noinline)) int ChainBottom(int n) {
  if (n > 0) throw EDerivedFailure("three calls deep over a stale return address");
  return n;
}
extern "C" __attribute__((noinline)) int ChainMiddle(int n) {
  volatile char untouched[1024];
  untouched[0] = static_cast<char>(n);
  const int r = ChainBottom(n + untouched[0]);
  return r * 3 + 1;
}
extern "C" __attribute__((noinline)) int ChainTop(int n) {
  const int left = EarlierCall();
  const int r = ChainMiddle(n + left);
  return r * 5 + 2;
}

// The failure is inside code inlined into this function: the report must still name it.
extern "C" __attribute__((noinline)) int ShareOut(int amount, volatile int* parts) {
  const int share = CheckedRatio<EDerivedFailure>(amount, *parts);
  return share + 1;
}

extern "C" __attribute__((noinline)) void SleepingThread(std::atomic<bool>* stop) {
  int tick = 0;
  while (!stop->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fprintf(stderr, "tick %d\n", tick++);
  }
}

namespace {

__attribute__((noinline)) int Recursion(int depth, volatile bool* deeper) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (*deeper) return Recursion(depth + 1, deeper) + frame[0];
  return frame[0];
}

__attribute__((noinline)) void NotThrowing(const char* what) noexcept { ThrowingFunction(what); }

void Say(const char* format, const void* a = nullptr, unsigned long b = 0) {
  std::fprintf(stderr, format, a, b);
  std::fflush(stderr);
}

// Prints where the function starts and how long it is, from the symbol table.
void SayFunction(const char* label, void* function) {
  Dl_info info{};
  void* entry = nullptr;
  if (dladdr1(function, &info, &entry, RTLD_DL_SYMENT) && entry)
    std::fprintf(stderr, "%s %p %lu\n", label, info.dli_saddr, static_cast<unsigned long>(static_cast<const ElfW(Sym)*>(entry)->st_size));
  std::fflush(stderr);
}


// Runs `work` from inside an event handler of a real widget, then ends.
class FailingWidget : public QWidget {
 public:
  std::function<void()> Work;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) Work();
    return QWidget::event(e);
  }
};

// Answers every message box as a user would, after printing its caption and text.
class BoxAnswerer : public QObject {
 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // The classic dialog: what the user was doing, an address to answer to, and "Send".
    if (auto* dialog = qobject_cast<QDialog*>(object); dialog && event->type() == QEvent::Show &&
                                                       dialog->objectName() == QLatin1String("VG_MS_DIALOG")) {
      Say("classic dialog\n");
      QTimer::singleShot(0, dialog, [dialog] {
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("109"))->setPlainText(QStringLiteral("Gravei o produto duas vezes"));
        dialog->findChild<QLineEdit*>(QStringLiteral("111"))->setText(QStringLiteral("maria@farmacia.example"));
        dialog->findChild<QPushButton*>(QStringLiteral("1000"))->click();
      });
      return false;
    }
    // The detailed dialog: copy the report to the clipboard and close with OK.
    if (auto* dialog = qobject_cast<QDialog*>(object); dialog && event->type() == QEvent::Show &&
                                                       dialog->objectName() == QLatin1String("VG_DIALOG")) {
      Say("detailed dialog\n");
      QTimer::singleShot(0, dialog, [dialog] {
        dialog->findChild<QCheckBox*>(QStringLiteral("5000"))->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("102"))->click();
      });
      return false;
    }
    auto* box = qobject_cast<QMessageBox*>(object);
    if (!box || event->type() != QEvent::Show) return false;
    std::fprintf(stderr, "box: %s|%s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
    std::fflush(stderr);
    QTimer::singleShot(0, box, [box] { box->accept(); });
    return false;
  }
};

// On the test desktop a person (xdotool) answers instead.
void AnswerBoxes(QApplication& app) {
  if (qEnvironmentVariableIsEmpty("VIGRUN_ANSWERED_BY_HAND")) app.installEventFilter(new BoxAnswerer);
}

// The main thread's event handler that stops answering for a while.
__attribute__((noinline)) void FrozenHandler(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  asm volatile("");  // keeps the call a call
}

int RunInEventHandler(int argc, char** argv, const std::function<void()>& work) {
  TVigrunApplication app(argc, argv);
  AnswerBoxes(app);
  FailingWidget widget;
  widget.Work = work;
  // The event is sent from the running loop and the program ends once it has been handled (and
  // reported): an end asked for earlier would also end the dialogs of the report.
  QTimer::singleShot(0, &app, [&widget] {
    QEvent failing(QEvent::User);
    QCoreApplication::sendEvent(&widget, &failing);
    const QString copied = QGuiApplication::clipboard()->text();
    if (!copied.isEmpty()) std::fprintf(stderr, "clipboard: %s\n", qPrintable(copied.section(QStringLiteral("\r\n"), 0, 0)));
    QCoreApplication::exit(0);
  });
  const int code = app.exec();
  Say("continued\n");
  return code;
}

void* PthreadBody(void*) {
  ThrowingFunction("failure in a pthread");
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray mode = argc > 1 ? argv[1] : "";
  // A restarted program outlives the pipes its predecessor was started with.
  std::signal(SIGPIPE, SIG_IGN);
  SayFunction("throwing-function", reinterpret_cast<void*>(&ThrowingFunction));

  if (mode == "event-handler") return RunInEventHandler(argc, argv, [] { ThrowingFunction("failure in an event handler"); });
  if (mode == "abort") return RunInEventHandler(argc, argv, [] { throw EAbort(); });
  if (mode == "caught")
    return RunInEventHandler(argc, argv, [] {
      try {
        ThrowingFunction("caught by the program");
      } catch (...) {
        Say("caught\n");
      }
    });
  if (mode == "classes") {
    // One failure of each class, one after the other: the next event is sent only once the last
    // failure has been reported (an event dispatched while a failure is reported would be a
    // nested failure, which is swallowed).
    TVigrunApplication app(argc, argv);
    AnswerBoxes(app);
    FailingWidget widget;
    int step = 0;
    widget.Work = [&] {
      switch (step++) {
        case 0: throw EDerivedFailure("derived");
        case 1: throw EOtherFailure("other");
        default: throw std::logic_error("logic");
      }
    };
    std::function<void()> next = [&] {
      if (step >= 3) {
        Say("continued\n");
        QCoreApplication::exit(0);
        return;
      }
      QEvent failing(QEvent::User);
      QCoreApplication::sendEvent(&widget, &failing);
      QTimer::singleShot(0, qApp, next);
    };
    QTimer::singleShot(0, qApp, next);
    return app.exec();
  }
  if (mode == "std-thread" || mode == "pthread" || mode == "console-std-thread") {
    std::unique_ptr<QApplication> app;
    if (mode != "console-std-thread") {
      app = std::make_unique<TVigrunApplication>(argc, argv);
      AnswerBoxes(*app);
    }
    if (mode == "pthread") {
      pthread_t thread;
      pthread_create(&thread, nullptr, PthreadBody, nullptr);
      pthread_join(thread, nullptr);
    } else {
      std::thread([] { ThrowingFunction("failure in a std::thread"); }).join();
    }
    if (app) QCoreApplication::processEvents();
    Say("continued\n");
    return 0;
  }
  if (mode == "four-threads") {
    std::barrier start(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&start, i] {
        start.arrive_and_wait();
        throw std::runtime_error("failure of thread " + std::to_string(i));
      });
    for (std::thread& t : threads) t.join();
    Say("continued\n");
    return 0;
  }
  if (mode == "uncaught-main") {
    ThrowingFunction("nothing catches this");
    return 0;
  }
  if (mode == "stale-chain") {
    std::thread([] { std::fprintf(stderr, "result %d\n", ChainTop(0)); }).join();
    return 0;
  }
  if (mode == "inlined") {
    std::thread([] {
      volatile int parts = 0;
      std::fprintf(stderr, "result %d\n", ShareOut(7, &parts));
    }).join();
    return 0;
  }
  if (mode == "three-deep") {
    std::thread([] { std::fprintf(stderr, "result %d\n", FirstLevel(0)); }).join();
    Say("continued\n");
    return 0;
  }
  if (mode == "segv-among-threads") {
    // Two threads sleep while a third faults; the report stops and walks the sleeping ones.
    static std::atomic<bool> stop{false};
    VigrunLogHandlers().ExceptionActionNotify = [](TVigrunExceptionRecord&, int action, bool&) {
      if (action == 3) Say("logged\n");
      if (action == 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    std::thread a(SleepingThread, &stop);
    std::thread b(SleepingThread, &stop);
    // A thread that will not answer the signal that stops it: the report goes on without it.
    std::thread deaf([] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread([] {
      volatile int* volatile nowhere = nullptr;  // not known to be null: the write stays a write
      *nowhere = 3;
    }).join();
    stop = true;
    a.join();
    b.join();
    deaf.join();
    return 0;
  }
  if (mode == "overflow") {
    // Endless recursion: the fault happens with no stack left, and is handled on the alternate one.
    static volatile bool deeper = true;
    return Recursion(0, &deeper);
  }
  if (mode == "overflow-in-worker") {
    static volatile bool deeper = true;
    std::thread([] { std::fprintf(stderr, "depth %d\n", Recursion(0, &deeper)); }).join();
    return 0;
  }
  if (mode == "terminate-in-worker") {
    // The exception leaves a function that promised not to throw: std::terminate in the worker.
    std::thread([] { NotThrowing("refused by a noexcept function"); }).join();
    Say("continued\n");
    return 0;
  }
  if (mode == "minimised") {
    // The window was minimised when its event handler failed: the box brings it back first.
    TVigrunApplication app(argc, argv);
    AnswerBoxes(app);
    FailingWidget widget;
    widget.showMinimized();
    widget.Work = [] { ThrowingFunction("failure behind a minimised window"); };
    VigrunLogHandlers().ExceptionActionNotify = [&widget](TVigrunExceptionRecord&, int action, bool&) {
      if (action == 0) std::fprintf(stderr, "minimised %d\n", widget.isMinimized() ? 1 : 0);
      if (action == 3) QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    return app.exec();
  }
  if (mode == "segv-with-password") {
    // The options carry a password when the dialog helper is started.
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord& record, bool&) {
      record.CurrentModuleOptions->SMTPPassword = QStringLiteral("senha-do-servidor-7Q2");
      record.CurrentModuleOptions->ZipPassword = QStringLiteral("senha-do-zip-7Q2");
    };
    return RunInEventHandler(argc, argv, [] {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 0x78;
    });
  }
  if (mode == "segv-in-window") {
    return RunInEventHandler(argc, argv, [] {
      volatile int* volatile nowhere = nullptr;
      *nowhere = 0x77;
    });
  }
  if (mode == "segv-on-line") {
    // Faults when the test writes a line, so that several copies fault at the same moment.
    Say("ready\n");
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 2;
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0x4C;
    return 0;
  }
  if (mode == "segv") {
    volatile int* volatile nowhere = nullptr;  // not known to be null: the write stays a write
    std::fprintf(stderr, "null-write-line %d\n", __LINE__ + 1);
    *nowhere = 0x5E6F;  // a value of its own, so that no other write is merged with this one
    return 0;
  }
  if (mode == "fpe") {
    volatile int zero = 0;
    volatile int result = 10 / zero;
    return result;
  }
  if (mode == "segv-in-event") {
    // The exception notify event faults while the first fault is being reported.
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord&, bool&) {
      volatile int* volatile nowhere = nullptr;  // not known to be null: the write stays a write
      *nowhere = 0x22;
    };
    volatile int* volatile nowhere = nullptr;  // not known to be null: the write stays a write
    *nowhere = 0x11;
    return 0;
  }
  if (mode.startsWith("events-")) {
    // Handlers that each print what they heard, in the order they were called.
    static TVigrunLogComponent first;
    static TVigrunLogComponent second;
    first.ExceptionNotify = [](TVigrunExceptionRecord&, bool&) { Say("notify first\n"); };
    second.ExceptionNotify = [](TVigrunExceptionRecord&, bool&) { Say("notify second\n"); };
    const QByteArray what = mode.mid(7);
    VigrunLogHandlers().ExceptionNotify = [what](TVigrunExceptionRecord& record, bool& handle) {
      Say("notify process\n");
      if (what == "clear-handle") handle = false;
    };
    VigrunLogHandlers().ExceptionActionNotify = [what](TVigrunExceptionRecord&, int action, bool& allow) {
      std::fprintf(stderr, "action %d\n", action);
      if (what == "refuse-log" && action == 2) allow = false;
    };
    VigrunLogHandlers().ExceptionErrorNotify = [what, argv](TVigrunExceptionRecord&, int action, bool& retry) {
      std::fprintf(stderr, "error %d\n", action);
      // The place of the log was taken by a folder: clear it and try again, once.
      if (what == "retry-log" && QDir(QString::fromLocal8Bit(argv[2])).removeRecursively()) retry = true;
    };
    VigrunLogHandlers().CustomDataRequest = [](TVigrunExceptionRecord&, QStringList& lines) {
      lines << QStringLiteral("Pharmacy = Central ") << QStringLiteral("Shift=night");
    };
    return RunInEventHandler(argc, argv, [] { ThrowingFunction("failure heard by the events"); });
  }
  if (mode == "pump-desktop") {
    // On the test desktop: a person types into the focused box while the report of a failure in the
    // main thread is written (made long by threads that do not answer the signal that stops them,
    // each costing the report its 200 ms wait). What was typed then must not reach the box.
    TVigrunApplication app(argc, argv);
    static std::atomic<bool> stop{false};
    std::vector<std::thread> deaf;
    for (int i = 0; i < 8; ++i)
      deaf.emplace_back([] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      });
    FailingWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(&window);
    layout->addWidget(box);
    window.setWindowTitle(QStringLiteral("pump-desktop"));
    window.show();
    box->setFocus();
    window.Work = [] {
      Say("failing\n");
      ThrowingFunction("failure while a person types");
    };
    VigrunLogHandlers().ExceptionActionNotify = [box](TVigrunExceptionRecord&, int action, bool&) {
      if (action != 3) return;
      QTimer::singleShot(500, qApp, [box] {
        std::fprintf(stderr, "text=%s\n", qPrintable(box->text()));
        QCoreApplication::exit(0);
      });
    };
    // The test has typed "x" by then, and starts typing again when it reads "failing".
    QTimer::singleShot(2500, &window, [&window] {
      QEvent failing(QEvent::User);
      QCoreApplication::sendEvent(&window, &failing);
    });
    const int code = app.exec();
    stop = true;
    for (std::thread& t : deaf) t.join();
    return code;
  }
  if (mode == "pump") {
    // While the report is written the main thread keeps its window alive: a queued custom event is
    // delivered, a key press and a request to quit are dropped.
    TVigrunApplication app(argc, argv);
    class InputWidget : public FailingWidget {
     protected:
      bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) Say("key\n");
        if (e->type() == QEvent::User + 1) Say("custom\n");
        return FailingWidget::event(e);
      }
    } widget;
    VigrunLogHandlers().ExceptionActionNotify = [](TVigrunExceptionRecord&, int action, bool&) {
      if (action != 3) return;
      Say("logged\n");
      QTimer::singleShot(100, qApp, [] {
        Say("alive\n");
        QCoreApplication::exit(0);
      });
    };
    widget.Work = [&] {
      QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
      QCoreApplication::postEvent(&app, new QEvent(QEvent::Quit));
      QCoreApplication::postEvent(&widget, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
      ThrowingFunction("failure while events wait");
    };
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    return app.exec();
  }
  if (mode == "nested") {
    // The library's own event handler fails while the first failure is reported.
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord&, bool&) {
      Say("notify\n");
      throw std::runtime_error("failure inside the notify event");
    };
    return RunInEventHandler(argc, argv, [] { ThrowingFunction("the first failure"); });
  }
  if (mode == "second-module") {
    void* module = dlopen(argv[2], RTLD_NOW);
    if (!module) {
      Say("cannot load the module\n");
      return 3;
    }
    auto fail = reinterpret_cast<void (*)()>(dlsym(module, "FailInModule"));
    return RunInEventHandler(argc, argv, [fail] { fail(); });
  }
  if (mode == "freeze" || mode == "answering" || mode == "waiting-on-purpose") {
    // The watchdog's first answer comes while the program idles; then the main thread either
    // sleeps for 2.5 s in one handler, or works for 3 s in slices of 30 ms between its events.
    TVigrunApplication app(argc, argv);
    AnswerBoxes(app);
    QWidget window;
    window.show();
    // How long after the main thread stopped answering its report was in the log.
    static std::atomic<qint64> frozenAt{0};
    VigrunLogHandlers().ExceptionActionNotify = [](TVigrunExceptionRecord&, int action, bool&) {
      if (action == 3) std::fprintf(stderr, "logged after %lld ms\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch() - frozenAt.load()));
    };
    QTimer::singleShot(500, &app, [&mode] {
      if (mode == "freeze") {
        frozenAt = QDateTime::currentMSecsSinceEpoch();
        FrozenHandler(2500);
      } else if (mode == "waiting-on-purpose") {
        // As the program's server calls do: the wait is announced, then the same silence.
        VigrunLog_MainThreadWaitsOnPurpose(true);
        FrozenHandler(2500);
        VigrunLog_MainThreadWaitsOnPurpose(false);
      } else {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
          QElapsedTimer slice;
          slice.start();
          while (slice.elapsed() < 30) {
          }
          QCoreApplication::processEvents();
        }
      }
      QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
    });
    const int code = app.exec();
    Say("continued\n");
    return code;
  }
  if (mode == "mail") {
    // The test's SMTP server listens on a port of its own: the running options learn it.
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord& record, bool&) {
      record.CurrentModuleOptions->SMTPHost = QStringLiteral("127.0.0.1");
      record.CurrentModuleOptions->SMTPPort = qEnvironmentVariableIntValue("VIGRUN_TEST_SMTP_PORT");
      record.CurrentModuleOptions->MailAddresses = QStringLiteral("suporte@farmacia.example");
      record.CurrentModuleOptions->SenderAddress = QStringLiteral("vigrun@farmacia.example");
      record.CurrentModuleOptions->SendInBackground = !qEnvironmentVariableIsEmpty("VIGRUN_TEST_SEND_IN_BACKGROUND");
    };
    // Halfway through the send, with its temporary files written: tell what the temporary folder
    // holds and wait for the test's word, so that two sends can be caught under way together.
    if (const QString go = qEnvironmentVariable("VIGRUN_TEST_HOLD_SEND"); !go.isEmpty())
      VigrunLogHandlers().AttachedFilesRequest = [go](TVigrunExceptionRecord&, QStringList&) {
        QDirIterator entries(qEnvironmentVariable("TMPDIR"), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
          const QByteArray path = QFile::encodeName(entries.next());
          struct stat status {};
          ::lstat(path.constData(), &status);
          std::fprintf(stderr, "temporary %s %o %u\n", path.constData(), static_cast<unsigned>(status.st_mode & 07777),
                       static_cast<unsigned>(status.st_uid));
        }
        Say("holding\n");
        while (!QFile::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      };
    return RunInEventHandler(argc, argv, [] { ThrowingFunction("failure sent by mail"); });
  }
  if (mode == "outbox") {
    // The test's SMTP server listens on a port of its own: the program's options learn it before
    // the application starts, when the reports waiting in the outbox go.
    auto& options = const_cast<TVigrunModuleOptionsEx&>(VigrunLogOptions());
    options.SMTPHost = QStringLiteral("127.0.0.1");
    options.SMTPPort = qEnvironmentVariableIntValue("VIGRUN_TEST_SMTP_PORT");
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QByteArray then = argv[3];
    if (then == "fail") return RunInEventHandler(argc, argv, [] { ThrowingFunction("failure sent later"); });
    // Runs until no more than that many reports wait in the log's folder.
    const int left = then.toInt();
    TVigrunApplication app(argc, argv);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
      if (QDir(folder).entryList({QStringLiteral("*.pending-*")}, QDir::Files).size() <= left) QCoreApplication::exit(0);
    });
    poll.start(20);
    return app.exec();
  }
  if (mode == "background-send") {
    // The send thread's events come after the failing thread and the pipeline have ended.
    static std::atomic<bool> ended{false};
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord& record, bool&) {
      TVigrunModuleOptionsEx& o = *record.CurrentModuleOptions;
      o.MailDelivery = 2;
      o.SMTPHost = QStringLiteral("127.0.0.1");
      o.SMTPPort = 1;  // nobody listens: the send fails at once
      o.MailAddresses = QStringLiteral("suporte@farmacia.example");
      o.SenderAddress = QStringLiteral("vigrun@farmacia.example");
      o.SendInBackground = true;
      o.ShowResultMessage = false;
      o.FreezeTimeout = 4242;
    };
    VigrunLogHandlers().ExceptionActionNotify = [](TVigrunExceptionRecord& record, int action, bool&) {
      if (action != 4) return;
      while (!ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // New threads take over the stacks the ended ones left, and fill them.
      std::vector<std::thread> scribblers;
      for (int i = 0; i < 3; ++i)
        scribblers.emplace_back([] {
          volatile char junk[1 << 20];
          for (std::size_t at = 0; at < sizeof junk; ++at) junk[at] = static_cast<char>(0xA5);
        });
      for (std::thread& t : scribblers) t.join();
      QByteArray what = "none";
      try {
        if (record.ExceptionObject) std::rethrow_exception(*record.ExceptionObject);
      } catch (const std::exception& e) {
        what = e.what();
      }
      std::fprintf(stderr, "send thread: timeout %d; exception %s; report %d\n", record.CurrentModuleOptions->FreezeTimeout,
                   what.constData(), record.BugReport && record.BugReport->contains(QStringLiteral("failure sent in the background")));
    };
    std::thread([] { ThrowingFunction("failure sent in the background"); }).join();
    ended = true;
    Say("continued\n");
    return 0;
  }
  if (mode == "restart") {
    // The first run fails; its successor writes where and how it started, then ends.
    const QString marker = QString::fromLocal8Bit(argv[2]);
    if (QFile::exists(marker)) {
      // Written aside and renamed, so that the file a waiting test sees is whole.
      QFile out(marker + QStringLiteral(".successor.part"));
      out.open(QIODevice::WriteOnly);
      QStringList args;
      for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
      out.write((QDir::currentPath() + QLatin1Char('\n') + args.join(QLatin1Char(' ')) + QLatin1Char('\n') +
                 QByteArray::number(getpgrp()) + QLatin1Char('\n') + QByteArray::number(getpid()))
                    .toUtf8());
      out.close();
      QFile::rename(out.fileName(), marker + QStringLiteral(".successor"));
      return 0;
    }
    QFile(marker).open(QIODevice::WriteOnly);
    QDir::setCurrent(QDir::tempPath());  // the successor starts where this one started, not here
    return RunInEventHandler(argc, argv, [] { ThrowingFunction("restart me"); });
  }
  Say("unknown mode\n");
  return 2;
}
