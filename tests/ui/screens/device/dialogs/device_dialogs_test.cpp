/*
 * Opens the package, replace and revoke dialogs over a real window, works them with synthetic
 * clicks and keys, and checks what each one hands back. Every dialog function gives a coroutine
 * task that ends in an optional: filled after a confirmation, empty after any other way out. A
 * typical test passes the task to collect(), polls until the dialog with the expected object name
 * is visible, drives it through tap(), press() and type(), then waits for done before it reads the
 * choice. The replace dialog's code check is also run on its own, over a table of inputs.
 */
#include <memory>
#include <optional>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ui/controls/app_text_field.h"
#include "ui/controls/app_tile.h"
#include "ui/controls/check_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/pressable.h"
#include "ui/screens/device/dialogs/device_dialogs.h"
#include "ui/screens/device/dialogs/replace_dialog.h"

namespace pb = varnet::activation::v1;

namespace {

// Builds one service message. Without bundles the package has no channels to list, as with
// "sports" in catalogue().
pb::Package package(const char* id, const char* label, const char* kind, QList<const char*> bundles = {}) {
  pb::Package result;
  result.set_id(id);
  result.set_label(label);
  result.set_kind(kind);
  for (const char* bundle : bundles) result.add_bundles(bundle);
  return result;
}

// The service's list, in its order: two bases, two add-ons and a kind the dialog does not offer.
QList<pb::Package> catalogue() {
  return {package("basic", "Basic", "base", {"news", "kids"}), package("sports", "Sports", "addon"),
          package("gold", "Gold", "base"), package("movies", "Movies", "addon"),
          package("promo", "Promotion", "bundle")};
}

// A window the dialogs open over, and what the last dialog yielded.
template <typename T>
struct Asked {
  // Tells a dialog still open from one that ended with nothing: choice is empty in both cases, so
  // the tests wait on this flag first.
  bool done = false;
  std::optional<T> choice;
};

// Owns the top-level window and, as its Qt child, the screen the dialogs are opened for. The
// window is declared first because the screen is constructed with it as parent, and destroying the
// window deletes the screen too.
struct Window {
  QWidget window;
  QWidget* screen = new QWidget(&window);
  Window() {
    window.resize(800, 700);
    window.show();
  }
  // Runs a dialog task and returns the record its result will land in. The callback holds its own
  // share of the record, so a caller may drop the returned pointer. The window is the callback's
  // context: a task that ends after the window has gone leaves the record untouched.
  template <typename T>
  std::shared_ptr<Asked<T>> collect(QCoro::Task<std::optional<T>> task) {
    auto asked = std::make_shared<Asked<T>>();
    QCoro::connect(std::move(task), &window, [asked](std::optional<T> choice) {
      asked->done = true;
      asked->choice = std::move(choice);
    });
    return asked;
  }
  // Looks the name up through the window's whole child tree and gives null for a dialog that is
  // absent or not yet visible, which lets callers poll it with QTRY_VERIFY while the coroutine
  // gets as far as showing it.
  QDialog* dialog(const QString& key) {
    QDialog* found = window.findChild<QDialog*>(key);
    return found && found->isVisible() ? found : nullptr;
  }
};

// Clicks the row named key, whether it is a choice row (one of several) or a check row (on or
// off). The typed lookups find at most one of the two, and the click goes to the pressable inside
// the row's tile, since that is what reacts to the mouse.
void tap(QWidget* dialog, const QString& key) {
  auto* choice = dialog->findChild<ChoiceRow*>(key);
  auto* check = dialog->findChild<CheckRow*>(key);
  // Returns from the helper with the missing name in the message, before a null row is
  // dereferenced below.
  QVERIFY2(choice || check, qPrintable(key));
  Pressable* target = choice ? choice->tile()->pressable() : check->tile()->pressable();
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(20, target->height() / 2));
}

// Clicks the centre of any widget by name; the dialogs' buttons are found as plain QWidget, so
// their class does not matter here.
void press(QWidget* dialog, const QString& key) {
  auto* button = dialog->findChild<QWidget*>(key);
  QVERIFY2(button, qPrintable(key));
  QTest::mouseClick(button, Qt::LeftButton);
}

// Finds the line edit itself, not the field around it: "replace-code" names both an AppTextField
// and a QLineEdit, and the type in the lookup tells them apart. Keys add to the text already there
// and replace nothing.
void type(QWidget* dialog, const QString& key, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>(key);
  QVERIFY2(edit, qPrintable(key));
  QTest::keyClicks(edit, text);
}

// Gives the reason rows in the order findChildren meets them. The prefix keeps choice rows of
// another kind, such as "package-base-gold", out of the list.
QStringList reasonRows(QWidget* dialog) {
  QStringList keys;
  for (const ChoiceRow* row : dialog->findChildren<ChoiceRow*>())
    if (row->objectName().startsWith(QStringLiteral("revoke-reason-"))) keys << row->objectName();
  return keys;
}

// Gives the name of the first selected choice row of whatever kind, or an empty string when none
// is selected. The package dialog has base rows and no reasons, so there the same call tells
// whether a base is selected.
QString selectedReason(QWidget* dialog) {
  for (const ChoiceRow* row : dialog->findChildren<ChoiceRow*>())
    if (row->isSelected()) return row->objectName();
  return {};
}

}  // namespace

// A slot whose name ends in _data fills the table for the slot of the same name without that
// ending, which then runs once per row.
class DeviceDialogsTest final : public QObject {
  Q_OBJECT

 private slots:
  // Confirming without a change must give back the set the device already has, including what the
  // list no longer offers. Otherwise opening the dialog and pressing confirm would silently take
  // an add-on away.
  void untouchedPackageDialogReturnsTheCurrentSet() {
    Window w;
    // "legacy" is an add-on the device holds that the list no longer offers.
    const auto asked = w.collect(choosePackage(w.screen, catalogue(), QStringLiteral("basic"),
                                               {QStringLiteral("sports"), QStringLiteral("legacy")}));
    QDialog* dialog = nullptr;
    // The assignment is inside the polled expression on purpose: each try looks the dialog up
    // again, and the pointer is set once it is visible. The extra parentheses mark the assignment
    // as intended.
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("package-dialog"))));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Change package"));
    QVERIFY(dialog->findChild<ChoiceRow*>(QStringLiteral("package-base-basic"))->isSelected());
    QVERIFY(!dialog->findChild<ChoiceRow*>(QStringLiteral("package-base-gold"))->isSelected());
    QVERIFY(dialog->findChild<CheckRow*>(QStringLiteral("package-addon-sports"))->value());
    QVERIFY(!dialog->findChild<CheckRow*>(QStringLiteral("package-addon-movies"))->value());
    // "promo" has the kind "bundle", so it gets a row neither as base nor as add-on; "sports" is
    // an add-on and must not turn up among the bases.
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("package-base-promo")));
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("package-addon-promo")));
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("package-base-sports")));
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // The two bundles of "basic" are shown in one label, joined with a comma and a space.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "news, kids"; }));
    QVERIFY(
        std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Reason (journal)"; }));

    press(dialog, QStringLiteral("dialog-confirm"));
    QTRY_VERIFY(asked->done);
    QVERIFY(asked->choice);
    QCOMPARE(asked->choice->basePackage, QStringLiteral("basic"));
    // Passed in as sports, legacy and returned as legacy, sports: the result has an order of its
    // own, and the unlisted add-on is still in it.
    QCOMPARE(asked->choice->addons, (QStringList{"legacy", "sports"}));
    QCOMPARE(asked->choice->reason, QString());
  }

  // Changes every part of the choice. The base goes from basic to gold; the add-ons start as
  // sports and legacy, movies is switched on and sports off, which leaves legacy and movies.
  void packageDialogReturnsTheChoices() {
    Window w;
    const auto asked = w.collect(choosePackage(w.screen, catalogue(), QStringLiteral("basic"),
                                               {QStringLiteral("sports"), QStringLiteral("legacy")}));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("package-dialog"))));
    tap(dialog, QStringLiteral("package-base-gold"));
    // Choosing one base must deselect the other, as a device has a single base package.
    QVERIFY(dialog->findChild<ChoiceRow*>(QStringLiteral("package-base-gold"))->isSelected());
    QVERIFY(!dialog->findChild<ChoiceRow*>(QStringLiteral("package-base-basic"))->isSelected());
    tap(dialog, QStringLiteral("package-addon-movies"));
    tap(dialog, QStringLiteral("package-addon-sports"));
    QVERIFY(!dialog->findChild<CheckRow*>(QStringLiteral("package-addon-sports"))->value());
    // The spaces at both ends are there to be trimmed; those between the words must stay.
    type(dialog, QStringLiteral("package-reason"), QStringLiteral("  upgrade asked by phone  "));
    // Return pressed inside the text field confirms the dialog, so no click on the button is
    // needed.
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("package-reason")), Qt::Key_Return);
    QTRY_VERIFY(asked->done);
    QVERIFY(asked->choice);
    QCOMPARE(asked->choice->basePackage, QStringLiteral("gold"));
    QCOMPARE(asked->choice->addons, (QStringList{"legacy", "movies"}));
    QCOMPARE(asked->choice->reason, QStringLiteral("upgrade asked by phone"));
  }

  // The add-ons sat in a short inner scroll, cut off, and without the channels the activate form
  // lists under each package.
  void packageDialogShowsEveryPackageWholeWithItsChannels() {
    Window w;
    QList<pb::Package> packages = catalogue();
    // Positions 1 and 3 are sports and movies in catalogue(), where they have no bundles. With the
    // two appended packages there are four add-ons, each with channels to show.
    packages[1] = package("sports", "Sports", "addon", {"sport 1", "sport 2"});
    packages[3] = package("movies", "Movies", "addon", {"cinema"});
    packages.append(package("kids", "Kids", "addon", {"cartoons"}));
    packages.append(package("music", "Music", "addon", {"radio"}));
    const auto asked = w.collect(choosePackage(w.screen, packages, QStringLiteral("basic"), {}));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("package-dialog"))));
    // The visible regions compared below mean something only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // A label that exists but is hidden does not count, so visibility is checked together with the
    // text.
    for (const char* channels : {"sport 1, sport 2", "cinema", "cartoons", "radio"})
      QVERIFY2(std::any_of(
                   labels.begin(), labels.end(),
                   [channels](QLabel* l) { return l->isVisible() && l->text() == QLatin1String(channels); }),
               channels);
    // Every row shows whole, with nothing to scroll.
    for (QWidget* row : dialog->findChildren<AppTile*>()) {
      QVERIFY(row->isVisible());
      // A widget's visible region is clipped by its ancestors. When its bounds equal the row's own
      // rectangle, no edge of the row is cut off by a surrounding area.
      QCOMPARE(row->visibleRegion().boundingRect(), row->rect());
    }
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("package-choices-scroll")));
    // Ends the dialog while its window is still alive, so the task finishes inside the test.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(asked->done);
  }

  // The device's base "retired" is not in the catalogue, so no row can stand for it. The dialog
  // then starts with nothing selected, and a confirmation must hand "retired" back and not an
  // empty base.
  void unlistedBaseStaysUnlessAnotherIsChosen() {
    Window w;
    const auto asked = w.collect(choosePackage(w.screen, catalogue(), QStringLiteral("retired"), {}));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("package-dialog"))));
    QCOMPARE(selectedReason(dialog), QString());
    QTest::keyClick(dialog, Qt::Key_Return);
    QTRY_VERIFY(asked->done);
    QCOMPARE(asked->choice->basePackage, QStringLiteral("retired"));
    QCOMPARE(asked->choice->addons, QStringList());
  }

  // An empty error means the code is accepted. Spaces around the digits are tolerated, so "
  // 004711 " passes with its leading zeros, while a space inside fails.
  void codeCheck_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    const QString bad = QStringLiteral("6 digits");
    QTest::newRow("six digits") << "123456"
                                << "";
    QTest::newRow("surrounding spaces") << "  004711 "
                                        << "";
    QTest::newRow("empty") << "" << bad;
    QTest::newRow("five") << "12345" << bad;
    QTest::newRow("seven") << "1234567" << bad;
    QTest::newRow("a letter") << "12a456" << bad;
    QTest::newRow("a space inside") << "123 456" << bad;
    QTest::newRow("a sign") << "+12345" << bad;
    // This row and the two after it are six characters long, so a check of the length alone would
    // let them through. Only the ASCII digits 0 to 9 count.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤٥٦") << bad;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２３４５６") << bad;
    QTest::newRow("superscript digit") << QString::fromUtf8("12345²") << bad;
  }
  // The check is a static function, so the table runs without opening a dialog.
  void codeCheck() {
    QFETCH(QString, code);
    QFETCH(QString, error);
    QCOMPARE(ReplaceDialog::codeError(code), error);
  }

  // Goes through one refused and one accepted confirmation in the same dialog, so that the text
  // typed before the refusal is also shown to survive it.
  void replaceDialogChecksOnConfirmAndReturnsTrimmed() {
    Window w;
    const auto asked = w.collect(chooseReplacement(w.screen));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("replace-dialog"))));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Replace device"));
    auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("replace-code"));
    // The dialog moves the focus to the code field some time after it is shown, hence the polling.
    QTRY_VERIFY(code->hasFocus());
    QCOMPARE(selectedReason(dialog), QStringLiteral("revoke-reason-faulty"));

    QTest::keyClicks(code, QStringLiteral("12345"));
    // Five digits are already wrong, but nothing is reported while the user is still typing; the
    // error appears with the first attempt to confirm.
    QCOMPARE(dialog->findChild<AppTextField*>(QStringLiteral("replace-code"))->error(), QString());
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(dialog->findChild<AppTextField*>(QStringLiteral("replace-code"))->error(),
             QStringLiteral("6 digits"));
    press(dialog, QStringLiteral("dialog-confirm"));
    // Gives a task that had wrongly finished the chance to report itself; without this turn of the
    // event loop the next check could pass too early.
    QCoreApplication::processEvents();
    QVERIFY(!asked->done);
    QVERIFY(dialog->isVisible());

    // Completes the earlier input: "12345" becomes "123456 ", which is trimmed to the six digits
    // expected below.
    QTest::keyClicks(code, QStringLiteral("6 "));
    tap(dialog, QStringLiteral("revoke-reason-stolen"));
    QCOMPARE(selectedReason(dialog), QStringLiteral("revoke-reason-stolen"));
    type(dialog, QStringLiteral("replace-reference"), QStringLiteral("  RMA-0042 "));
    // A label made of spaces alone comes back as an empty string.
    type(dialog, QStringLiteral("replace-label"), QStringLiteral("   "));
    press(dialog, QStringLiteral("dialog-confirm"));
    QTRY_VERIFY(asked->done);
    QVERIFY(asked->choice);
    QCOMPARE(asked->choice->pairingCode, QStringLiteral("123456"));
    QCOMPARE(asked->choice->reason, pb::REVOKE_REASON_STOLEN);
    QCOMPARE(asked->choice->reference, QStringLiteral("RMA-0042"));
    QCOMPARE(asked->choice->label, QString());
  }

  // Same shape as the replace dialog without the code. Its preselected reason differs, though:
  // lost here, faulty there.
  void revokeDialogReturnsReasonAndReference() {
    Window w;
    const auto asked = w.collect(chooseRevocation(w.screen));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(QStringLiteral("revoke-dialog"))));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Revoke device"));
    QCOMPARE(selectedReason(dialog), QStringLiteral("revoke-reason-lost"));
    tap(dialog, QStringLiteral("revoke-reason-compromised"));
    type(dialog, QStringLiteral("revoke-reference"), QStringLiteral(" T-9 "));
    press(dialog, QStringLiteral("dialog-confirm"));
    QTRY_VERIFY(asked->done);
    QVERIFY(asked->choice);
    QCOMPARE(asked->choice->reason, pb::REVOKE_REASON_COMPROMISED);
    QCOMPARE(asked->choice->reference, QStringLiteral("T-9"));
  }

  // Both dialogs must offer the same reasons, so one test body runs for each dialog key.
  void reasonPickerOffersEveryReasonButUnspecified_data() {
    QTest::addColumn<QString>("dialogKey");
    QTest::newRow("replace") << "replace-dialog";
    QTest::newRow("revoke") << "revoke-dialog";
  }
  // Nothing is confirmed here, so what collect() returns is dropped. The dialog is left open, and
  // w takes it down at the end of the test.
  void reasonPickerOffersEveryReasonButUnspecified() {
    QFETCH(QString, dialogKey);
    Window w;
    if (dialogKey == QLatin1String("replace-dialog"))
      w.collect(chooseReplacement(w.screen));
    else
      w.collect(chooseRevocation(w.screen));
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w.dialog(dialogKey)));
    // The comparison covers the order as well as the set, so adding, dropping or moving a reason
    // makes it fail for both dialogs.
    QCOMPARE(reasonRows(dialog),
             (QStringList{"revoke-reason-faulty", "revoke-reason-lost", "revoke-reason-stolen",
                          "revoke-reason-upgrade", "revoke-reason-compromised"}));
  }

  // Every way out that is not a confirmation yields nothing, and so does a screen that goes away.
  void leavingWithoutConfirmingYieldsNothing_data() {
    // Three dialogs times six ways out give 18 rows. The leave column is mostly a keyword for the
    // branches in the test; for Cancel it is the button's own object name, which is handed to
    // press().
    QTest::addColumn<QString>("dialogKey");
    QTest::addColumn<QString>("leave");
    for (const char* key : {"package-dialog", "replace-dialog", "revoke-dialog"}) {
      QTest::addRow("%s by Cancel", key) << key << "dialog-cancel";
      QTest::addRow("%s by Escape", key) << key << "Escape";
      QTest::addRow("%s by Return on Cancel", key) << key << "Return on Cancel";
      QTest::addRow("%s by the screen going", key) << key << "screen";
      QTest::addRow("%s by the window going", key) << key << "window";
      QTest::addRow("%s by the dialog going", key) << key << "dialog";
    }
  }
  void leavingWithoutConfirmingYieldsNothing() {
    QFETCH(QString, dialogKey);
    QFETCH(QString, leave);
    // Held by pointer so that the "window" case can destroy it halfway through the test.
    auto w = std::make_unique<Window>();
    bool done = false;
    // Starts as true so that the last check cannot pass by default: the callback has to run and
    // find an empty optional.
    bool yielded = true;
    // Generic, because the three dialogs yield optionals of different types and only has_value()
    // matters. It writes to locals by reference, so the test has to wait for it before returning.
    const auto note = [&](auto choice) {
      done = true;
      yielded = choice.has_value();
    };
    // The callback's context is the application and not the window. With the window as context, as
    // in collect(), the callback would be dropped in the very case where the window goes away.
    if (dialogKey == QLatin1String("package-dialog"))
      QCoro::connect(choosePackage(w->screen, catalogue(), QStringLiteral("basic"), {}), qApp, note);
    else if (dialogKey == QLatin1String("replace-dialog"))
      QCoro::connect(chooseReplacement(w->screen), qApp, note);
    else
      QCoro::connect(chooseRevocation(w->screen), qApp, note);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = w->dialog(dialogKey)));
    if (leave == QLatin1String("Escape")) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else if (leave == QLatin1String("Return on Cancel")) {
      auto* cancel = dialog->findChild<QWidget*>(QStringLiteral("dialog-cancel"));
      // The replace dialog hands the focus to its code field once shown; take it back after that.
      const auto focusCancel = [cancel] {
        cancel->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        return cancel->hasFocus();
      };
      // Tried again and again until the focus is still on Cancel after the pending events have
      // run, since a single attempt could be undone by the dialog's own focus change.
      QTRY_VERIFY(focusCancel());
      QTest::keyClick(cancel, Qt::Key_Return);
    } else if (leave == QLatin1String("screen")) {
      // Deleting the screen takes it out of the window's children, so the window does not delete
      // it a second time later.
      delete w->screen;
    } else if (leave == QLatin1String("window")) {
      w.reset();
    } else if (leave == QLatin1String("dialog")) {
      delete dialog;
    } else {
      // What remains is "dialog-cancel", the name of the button to click.
      press(dialog, leave);
    }
    QTRY_VERIFY(done);
    QVERIFY(!yielded);
  }
};

// Widgets need a QApplication, which this macro creates. The generated moc file has to be included
// after the class because the class is declared in a .cpp file.
QTEST_MAIN(DeviceDialogsTest)
#include "device_dialogs_test.moc"
