// piece_shots: renders one of the console's dialogs or presentation pieces on its own to a PNG
// file, in the light or dark palette, for looking at it.
//
//   piece_shots --out FILE --piece NAME [--dark] [--size WxH]
//   NAME: stale, stale-long, reason, package, replace, replace-error, revoke, error-pane, proposal-card,
//   summary
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/session.h"
#include "main/app_theme.h"
#include "ui/controls/app_palette.h"
#include "ui/controls/primary_button.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/toast_host.h"
#include "ui/screens/common/device_summary.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/common/error_presentation.h"
#include "ui/screens/common/proposal_card.h"
#include "ui/screens/device/dialogs/device_dialogs.h"

namespace pb = varnet::activation::v1;

namespace {

// The argument is subtracted from the current time, so a negative one gives a moment in the
// future. Only whole seconds are set; the nanoseconds stay at zero.
google::protobuf::Timestamp secondsAgo(qint64 seconds) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(QDateTime::currentSecsSinceEpoch() - seconds);
  return ts;
}

// One device shared by the stale-version error and the summary piece. It is suspended, has a
// failed push and carries a long label, so the states that need the most room or emphasis show up
// in one picture. Its id, label and account recur as literal text in the messages and the proposal
// below; change them together.
pb::Device sampleDevice() {
  pb::Device device;
  device.set_id("dev-000417");
  device.set_label("Living room television (second floor, by the window)");
  device.set_account_id("acc-2291");
  device.set_base_package("basic");
  device.add_addons("sports");
  device.add_addons("movies");
  device.set_status(pb::DEVICE_STATUS_SUSPENDED);
  device.mutable_push()->set_state(pb::PUSH_STATE_FAILED);
  device.mutable_push()->set_attempts(3);
  device.mutable_push()->set_last_error("gateway timeout");
  // Has to agree with the "stale" message below, which says the device is at version 42 while the
  // write named 41.
  device.set_version(42);
  device.set_latency_class(pb::LATENCY_CLASS_DISTANT);
  *device.mutable_last_seen() = secondsAgo(340);
  return device;
}

// Kind separates the two groups the package dialog gets, "base" and "addon". The add-ons below
// pass no bundles, so the loop adds nothing for them. The setters copy the text, so the pointers
// need to be valid only during the call.
pb::Package package(const char* id, const char* label, const char* kind, QList<const char*> bundles = {}) {
  pb::Package result;
  result.set_id(id);
  result.set_label(label);
  result.set_kind(kind);
  for (const char* bundle : bundles) result.add_bundles(bundle);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG to write."),
                               QStringLiteral("file"));
  const QCommandLineOption piece(QStringLiteral("piece"), QStringLiteral("What to render."),
                                 QStringLiteral("name"));
  const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Use the dark palette."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("900x700"));
  parser.addOptions({out, piece, dark, size});
  parser.addHelpOption();
  parser.process(application);

  // Set before the first widget exists, so everything is built with the chosen colours and nothing
  // has to be repainted from another palette.
  QApplication::setPalette(parser.isSet(dark) ? AppPalette::dark() : AppPalette::light());
  AppTheme::install();

  Session session;
  ServiceMode mode;
  // Only the session and the service mode are filled in, and nobody signs in here. The other
  // members keep their defaults, so a piece added to this tool can't count on a backend.
  const AppContext context{.session = &session, .serviceMode = &mode};
  ToastHost window;
  auto* screen = new QWidget;
  auto* column = new QVBoxLayout(screen);
  window.setContent(screen);
  // "900x700" splits into 900 and 700. QStringList::value returns an empty string for a missing
  // part and toInt turns that into 0, so a size without an "x" doesn't read past the list.
  const QStringList wh = parser.value(size).split(QLatin1Char('x'));
  window.resize(wh.value(0).toInt(), wh.value(1).toInt());
  window.show();

  const QString name = parser.value(piece);
  // Decides which widget is grabbed at the end. It stays true for the pieces that open a dialog
  // and is cleared in the last branch, for those placed in the column. An unknown name also ends
  // in that branch and adds nothing, which leaves a bare window in the picture.
  bool dialog = true;
  if (name == QLatin1String("stale") || name == QLatin1String("stale-long")) {
    // stale-long: a service message far taller than the screen.
    const QString message = name == QLatin1String("stale")
                                ? QStringLiteral("device dev-000417 is at version 42, the write named 41")
                                : QStringLiteral("a very long explanation from the service. ").repeated(400);
    // The error is wrapped without being thrown and carries the current device along with the
    // stale-version reason. For stale-long the 42-character sentence is repeated 400 times, 16,800
    // characters in all.
    presentError(screen, context,
                 std::make_exception_ptr(
                     ApiException(10, message, pb::ERROR_REASON_STALE_VERSION, 0, sampleDevice())));
  } else if (name == QLatin1String("reason")) {
    // What the dialog calls give back is ignored, since only their look matters. They must return
    // while the dialog is still open: the timer that takes the picture is started after this
    // chain.
    askReason(screen, QStringLiteral("Suspend"), QStringLiteral("Suspend device"));
  } else if (name == QLatin1String("package")) {
    // The last two arguments refer to packages by id, so "basic" and "sports" must stay in the
    // list, the first as a base package and the second as an add-on.
    choosePackage(screen,
                  {package("basic", "Basic", "base", {"news", "kids", "regional"}),
                   package("gold", "Gold", "base", {"news", "kids", "regional", "documentaries"}),
                   package("sports", "Sports", "addon"), package("movies", "Movies", "addon"),
                   package("music", "Music", "addon")},
                  QStringLiteral("basic"), {QStringLiteral("sports")});
  } else if (name == QLatin1String("replace") || name == QLatin1String("replace-error")) {
    chooseReplacement(screen);
    if (name == QLatin1String("replace-error")) {
      // A code the check refuses, confirmed: the error shows under the field.
      QTimer::singleShot(200, &window, [&window] {
        // The search goes through all descendants of the window and goes by object name. If that
        // name changes, nothing is typed and the picture shows the plain replace dialog.
        if (auto* code = window.findChild<QLineEdit*>(QStringLiteral("replace-code"))) {
          code->setText(QStringLiteral("12a45"));
          // sendEvent delivers the key before it returns, so the event can live on the stack, and
          // the field needs no keyboard focus. This runs at 200 ms, which leaves about 300 ms for
          // the error to appear before the picture is taken.
          QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
          QCoreApplication::sendEvent(code, &press);
        }
      });
    }
  } else if (name == QLatin1String("revoke")) {
    chooseRevocation(screen);
  } else {
    dialog = false;
    if (name == QLatin1String("error-pane")) {
      column->addWidget(new ErrorPane(
          std::make_exception_ptr(ApiException(14, QStringLiteral("failed to connect to all addresses"))),
          [] {}));
    } else if (name == QLatin1String("summary")) {
      column->addWidget(new DeviceSummary(sampleDevice()));
      // The stretch takes the spare height, so the summary keeps its natural height at the top.
      // The error pane above has none and may fill the window.
      column->addStretch(1);
    } else if (name == QLatin1String("proposal-card")) {
      pb::Proposal proposal;
      proposal.set_id("prop-0193");
      proposal.set_action("remove_device");
      proposal.set_subject("dev-000417");
      proposal.set_summary("Remove Living room television from account acc-2291");
      proposal.set_proposer("anvik");
      // Still open: proposed ten minutes ago, and expiring 86,000 seconds from now, or 23 hours,
      // 53 minutes and 20 seconds, because the argument for the expiry is negative.
      proposal.set_state(pb::PROPOSAL_STATE_PROPOSED);
      *proposal.mutable_proposed_at() = secondsAgo(600);
      *proposal.mutable_expires_at() = secondsAgo(-86000);
      // The buttons have empty handlers, as nothing is decided here. Controls and refusal are
      // given together so that one picture shows how they share the card.
      column->addWidget(new ProposalCard(ProposalCard::Options{
          .proposal = proposal,
          .decisionControls = {new PrimaryButton(PrimaryButton::Options{.label = QStringLiteral("Approve"),
                                                                        .onPressed = [] {}}),
                               new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Reject"),
                                                                            .onPressed = [] {},
                                                                            .destructive = true})},
          .refusal =
              QStringLiteral("self-approval refused: the proposer cannot decide their own proposal")}));
      column->addStretch(1);
    }
  }

  // Started last, so the piece exists by now, and the delay gives the event loop time to lay out
  // and paint it. It must stay longer than the 200 ms of the replace-error step. Capturing main's
  // locals by reference works because exec() returns before they go out of scope.
  QTimer::singleShot(500, &window, [&] {
    QWidget* shot = &window;
    if (dialog) {
      // A dialog is a window of its own, so grabbing the main window would leave it out. If no
      // visible dialog is found, the main window is grabbed instead.
      if (auto* open = window.findChild<QDialog*>(); open && open->isVisible()) shot = open;
    }
    shot->grab().save(parser.value(out));
    QCoreApplication::exit(0);
  });
  return QApplication::exec();
}
