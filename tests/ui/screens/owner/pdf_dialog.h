#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// The export's save dialog as the operator meets it: the non-native file dialog, found on screen,
// answered with keys.
namespace PdfDialog {

// The save dialog on show, or null.
inline QFileDialog* shown() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(top);
    if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("pdf-export-dialog"))
      return dialog;
  }
  return nullptr;
}

// Makes a folder of dir the one the save dialog opens in (the documents folder of a home in dir),
// and yields its path.
inline QString useDocumentsIn(const QString& dir) {
  qputenv("HOME", dir.toLocal8Bit());
  qunsetenv("XDG_CONFIG_HOME");
  const QString documents = dir + QStringLiteral("/Documents");
  QDir().mkpath(documents);
  return documents;
}

// Types fileName into the dialog's file name field over what it suggests, and presses Return. The name
// is taken in the folder the dialog shows.
inline void save(QFileDialog* dialog, const QString& fileName) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name);
  name->setFocus();
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(name, Qt::Key_Backspace);
  QTest::keyClicks(name, fileName);
  QTest::keyClick(name, Qt::Key_Return);
}

inline void cancel(QFileDialog* dialog) {
  QTest::keyClick(dialog, Qt::Key_Escape);
}

// The text of the PDF at path, laid out as printed (pdftotext -layout), one line per printed line.
inline QStringList textOf(const QString& path) {
  QProcess reader;
  reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!reader.waitForFinished(30000) || reader.exitCode() != 0) return {};
  return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// The words of text, without the punctuation that closes a sentence.
inline QStringList wordsOf(const QString& text) {
  QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (QString& word : words)
    while (word.endsWith(QLatin1Char('.')) || word.endsWith(QLatin1Char(','))) word.chop(1);
  return words;
}

// Whether token stands whole, as one word, on a printed line that holds label.
inline bool lineHoldsWord(const QStringList& lines, const QString& label, const QString& token) {
  for (const QString& line : lines)
    if (line.contains(label) && wordsOf(line).contains(token)) return true;
  return false;
}

// The printed paragraph that starts on the line holding label: that line and the ones after it,
// up to the first empty line, joined by spaces.
inline QString paragraphOf(const QStringList& lines, const QString& label) {
  QStringList paragraph;
  for (const QString& line : lines) {
    if (paragraph.isEmpty() && !line.contains(label)) continue;
    if (line.trimmed().isEmpty()) break;
    paragraph.append(line.trimmed());
  }
  return paragraph.join(QLatin1Char(' '));
}

}  // namespace PdfDialog
