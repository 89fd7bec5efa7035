/*
 * Checks the icon font and what is drawn from it: that the listed glyphs exist in the embedded
 * font, and that they are painted in the requested colour, style and place. Most checks paint into
 * an image or grab a widget, then reduce the pixels to a number or a box, through ink, inkOf and
 * pixelsOf, and compare that with a limit or a second drawing. The limits are loose on purpose,
 * since anti-aliasing makes exact pixel counts depend on the rasteriser. Nothing has to be shown
 * in a window, as grabbing a widget renders it directly.
 */
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/controls/icon_view.h"
#include "ui/controls/icons.h"

// Lets the enum be used as the type of a test data column.
Q_DECLARE_METATYPE(IconGlyph)

class IconsTest final : public QObject {
  Q_OBJECT

 private slots:
  void embeddedFontLoads();
  void everyNamedGlyphIsInTheFont_data();
  void everyNamedGlyphIsInTheFont();
  void pixmapDrawsTheGlyphInItsColour();
  void outlineAndSolidStyles_data();
  void outlineAndSolidStyles();
  void glyphDrawsWhereTheFontDrawsIt_data();
  void glyphDrawsWhereTheFontDrawsIt();
  void iconViewRedrawsInANewColour();
};

namespace {

// Measures how much a glyph covers by adding up the alpha of all pixels, so half-covered edge
// pixels count in part. The sum is at most 60 * 60 * 255 = 918000, which fits an int. Both styles
// of a glyph are measured at this one size, which makes their sums comparable.
int ink(IconGlyph glyph, IconStyle style) {
  QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The painter lives only in this block, so painting has ended before the pixels are read.
    QPainter painter(&image);
    Icon::paint(painter, QRectF(0, 0, 60, 60), glyph, Qt::black, style);
  }
  int sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  }
  return sum;
}

// The bounding box of the inked pixels and their total.
struct Ink {
  // Stays a null rectangle when no pixel is inked strongly enough.
  QRect box;
  int total = 0;
};

// The total takes in every pixel, but the box only those with alpha above 64, so that a faint
// anti-aliased fringe does not push an edge outwards.
Ink inkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      ink.total += alpha;
      // Uniting with a null rectangle gives the other one, so the first inked pixel starts the
      // box. Pixels at (3, 4) and (10, 8) give left 3, top 4, right 10 and bottom 8.
      if (alpha > 64) ink.box |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

// Pixels of about the given colour, fully covered by the glyph.
int pixelsOf(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // The differences of the three channels are added up and must stay below 30. Against pure
      // blue, a pixel of (9, 9, 246) is 27 away and counts, while (10, 10, 245) is 30 away and
      // does not.
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <
          30)
        ++count;
    }
  }
  return count;
}

}  // namespace

// The family name comes from Icon, so the second check shows that the font is registered with Qt
// under that very name.
void IconsTest::embeddedFontLoads() {
  QVERIFY(!Icon::family().isEmpty());
  QVERIFY(QFontDatabase::families().contains(Icon::family()));
}

// The rows are written by hand: a new glyph is not checked until it gets a row here.
// IconGlyph::None has no row, as it stands for drawing nothing.
void IconsTest::everyNamedGlyphIsInTheFont_data() {
  QTest::addColumn<IconGlyph>("glyph");
  QTest::newRow("Antenna") << IconGlyph::Antenna;
  QTest::newRow("QrCode") << IconGlyph::QrCode;
  QTest::newRow("QrCodeScanner") << IconGlyph::QrCodeScanner;
  QTest::newRow("LibraryAdd") << IconGlyph::LibraryAdd;
  QTest::newRow("LibraryAddCheck") << IconGlyph::LibraryAddCheck;
  QTest::newRow("Tv") << IconGlyph::Tv;
  QTest::newRow("LiveTv") << IconGlyph::LiveTv;
  QTest::newRow("TvOff") << IconGlyph::TvOff;
  QTest::newRow("Devices") << IconGlyph::Devices;
  QTest::newRow("People") << IconGlyph::People;
  QTest::newRow("PeopleOutline") << IconGlyph::PeopleOutline;
  QTest::newRow("Group") << IconGlyph::Group;
  QTest::newRow("Groups") << IconGlyph::Groups;
  QTest::newRow("Person") << IconGlyph::Person;
  QTest::newRow("PersonOutline") << IconGlyph::PersonOutline;
  QTest::newRow("AccountCircle") << IconGlyph::AccountCircle;
  QTest::newRow("Badge") << IconGlyph::Badge;
  QTest::newRow("VerifiedUser") << IconGlyph::VerifiedUser;
  QTest::newRow("Shield") << IconGlyph::Shield;
  QTest::newRow("Security") << IconGlyph::Security;
  QTest::newRow("Policy") << IconGlyph::Policy;
  QTest::newRow("AdminPanel") << IconGlyph::AdminPanel;
  QTest::newRow("Verified") << IconGlyph::Verified;
  QTest::newRow("Settings") << IconGlyph::Settings;
  QTest::newRow("Tune") << IconGlyph::Tune;
  QTest::newRow("Logout") << IconGlyph::Logout;
  QTest::newRow("ExitToApp") << IconGlyph::ExitToApp;
  QTest::newRow("Business") << IconGlyph::Business;
  QTest::newRow("Apartment") << IconGlyph::Apartment;
  QTest::newRow("Lock") << IconGlyph::Lock;
  QTest::newRow("LockOpen") << IconGlyph::LockOpen;
  QTest::newRow("Key") << IconGlyph::Key;
  QTest::newRow("VpnKey") << IconGlyph::VpnKey;
  QTest::newRow("Password") << IconGlyph::Password;
  QTest::newRow("Fingerprint") << IconGlyph::Fingerprint;
  QTest::newRow("Tag") << IconGlyph::Tag;
  QTest::newRow("Pin") << IconGlyph::Pin;
  QTest::newRow("Label") << IconGlyph::Label;
  QTest::newRow("Info") << IconGlyph::Info;
  QTest::newRow("InfoOutline") << IconGlyph::InfoOutline;
  QTest::newRow("Error") << IconGlyph::Error;
  QTest::newRow("ErrorOutline") << IconGlyph::ErrorOutline;
  QTest::newRow("Warning") << IconGlyph::Warning;
  QTest::newRow("WarningAmber") << IconGlyph::WarningAmber;
  QTest::newRow("Report") << IconGlyph::Report;
  QTest::newRow("Block") << IconGlyph::Block;
  QTest::newRow("NoEntry") << IconGlyph::NoEntry;
  QTest::newRow("Close") << IconGlyph::Close;
  QTest::newRow("Cancel") << IconGlyph::Cancel;
  QTest::newRow("Check") << IconGlyph::Check;
  QTest::newRow("CheckCircle") << IconGlyph::CheckCircle;
  QTest::newRow("RadioButtonUnchecked") << IconGlyph::RadioButtonUnchecked;
  QTest::newRow("CheckCircleOutline") << IconGlyph::CheckCircleOutline;
  QTest::newRow("DoneAll") << IconGlyph::DoneAll;
  QTest::newRow("ChevronRight") << IconGlyph::ChevronRight;
  QTest::newRow("ArrowBack") << IconGlyph::ArrowBack;
  QTest::newRow("ArrowForwardIos") << IconGlyph::ArrowForwardIos;
  QTest::newRow("OpenInNew") << IconGlyph::OpenInNew;
  QTest::newRow("Snowflake") << IconGlyph::Snowflake;
  QTest::newRow("Refresh") << IconGlyph::Refresh;
  QTest::newRow("Sync") << IconGlyph::Sync;
  QTest::newRow("SyncProblem") << IconGlyph::SyncProblem;
  QTest::newRow("Autorenew") << IconGlyph::Autorenew;
  QTest::newRow("Cached") << IconGlyph::Cached;
  QTest::newRow("History") << IconGlyph::History;
  QTest::newRow("Cloud") << IconGlyph::Cloud;
  QTest::newRow("CloudDone") << IconGlyph::CloudDone;
  QTest::newRow("CloudOff") << IconGlyph::CloudOff;
  QTest::newRow("CloudUpload") << IconGlyph::CloudUpload;
  QTest::newRow("FileDownload") << IconGlyph::FileDownload;
  QTest::newRow("SystemUpdate") << IconGlyph::SystemUpdate;
  QTest::newRow("Update") << IconGlyph::Update;
  QTest::newRow("NewReleases") << IconGlyph::NewReleases;
  QTest::newRow("Flask") << IconGlyph::Flask;
  QTest::newRow("Speed") << IconGlyph::Speed;
  QTest::newRow("Inventory") << IconGlyph::Inventory;
  QTest::newRow("Gavel") << IconGlyph::Gavel;
  QTest::newRow("Build") << IconGlyph::Build;
  QTest::newRow("WifiOff") << IconGlyph::WifiOff;
  QTest::newRow("Power") << IconGlyph::Power;
  QTest::newRow("PlayArrow") << IconGlyph::PlayArrow;
  QTest::newRow("Pause") << IconGlyph::Pause;
  QTest::newRow("Flag") << IconGlyph::Flag;
  QTest::newRow("Timer") << IconGlyph::Timer;
  QTest::newRow("Schedule") << IconGlyph::Schedule;
  QTest::newRow("HourglassEmpty") << IconGlyph::HourglassEmpty;
  QTest::newRow("Pending") << IconGlyph::Pending;
  QTest::newRow("FactCheck") << IconGlyph::FactCheck;
  QTest::newRow("Rule") << IconGlyph::Rule;
  QTest::newRow("ReceiptLong") << IconGlyph::ReceiptLong;
  QTest::newRow("AccountTree") << IconGlyph::AccountTree;
  QTest::newRow("Link") << IconGlyph::Link;
  QTest::newRow("LinkOff") << IconGlyph::LinkOff;
  QTest::newRow("CompareArrows") << IconGlyph::CompareArrows;
  QTest::newRow("SwapHoriz") << IconGlyph::SwapHoriz;
  QTest::newRow("Dns") << IconGlyph::Dns;
  QTest::newRow("Router") << IconGlyph::Router;
  QTest::newRow("Hub") << IconGlyph::Hub;
  QTest::newRow("Search") << IconGlyph::Search;
  QTest::newRow("FilterList") << IconGlyph::FilterList;
  QTest::newRow("Add") << IconGlyph::Add;
  QTest::newRow("Remove") << IconGlyph::Remove;
  QTest::newRow("Edit") << IconGlyph::Edit;
  QTest::newRow("Delete") << IconGlyph::Delete;
  QTest::newRow("DeleteForever") << IconGlyph::DeleteForever;
  QTest::newRow("ContentCopy") << IconGlyph::ContentCopy;
  QTest::newRow("Visibility") << IconGlyph::Visibility;
  QTest::newRow("VisibilityOff") << IconGlyph::VisibilityOff;
  QTest::newRow("ThumbUp") << IconGlyph::ThumbUp;
  QTest::newRow("ThumbDown") << IconGlyph::ThumbDown;
  QTest::newRow("HowToReg") << IconGlyph::HowToReg;
  QTest::newRow("ManageAccounts") << IconGlyph::ManageAccounts;
  QTest::newRow("Inbox") << IconGlyph::Inbox;
}

void IconsTest::everyNamedGlyphIsInTheFont() {
  QFETCH(IconGlyph, glyph);
  const QFontMetrics metrics(Icon::font(24));
  // The enum's value is the glyph's Unicode code point. The UCS-4 form of the query also accepts
  // code points that do not fit into one 16-bit QChar.
  QVERIFY(metrics.inFontUcs4(uint(glyph)));
}

void IconsTest::pixmapDrawsTheGlyphInItsColour() {
  const QImage image = Icon::pixmap(IconGlyph::Snowflake, 24, Qt::blue).toImage();
  int blue = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Only nearly opaque pixels count, since the blended edges say little about the colour asked
      // for.
      if (pixel.alpha() > 200 && pixel.blue() > 200 && pixel.red() < 40) ++blue;
    }
  }
  // The count is passed as the message, so a failure shows how many pixels were found.
  QVERIFY2(blue > 20, qPrintable(QString::number(blue)));
  // Without a glyph the pixmap must be clear; the pixel read is the middle of the 24 by 24 area.
  QVERIFY(Icon::pixmap(IconGlyph::None, 24, Qt::blue).toImage().pixelColor(12, 12).alpha() == 0);
}

// The flag is both the expected answer of isLineDrawing and the choice of which style the test
// compares with the plain glyph.
void IconsTest::outlineAndSolidStyles_data() {
  QTest::addColumn<IconGlyph>("glyph");
  QTest::addColumn<bool>("lineDrawing");
  QTest::newRow("gear") << IconGlyph::Settings << false;
  QTest::newRow("shield with a check mark") << IconGlyph::VerifiedUser << false;
  QTest::newRow("stacked rectangles with a plus") << IconGlyph::LibraryAdd << false;
  QTest::newRow("two persons") << IconGlyph::People << false;
  QTest::newRow("television") << IconGlyph::Tv << true;
  QTest::newRow("two persons in outline") << IconGlyph::PeopleOutline << true;
}

// Compares the ink of a glyph as the font has it with the ink of one derived style. Line drawings
// are compared with their solid form, filled shapes with their outline, because in each case that
// is the style that must change the picture.
void IconsTest::outlineAndSolidStyles() {
  QFETCH(IconGlyph, glyph);
  QFETCH(bool, lineDrawing);
  QCOMPARE(Icon::isLineDrawing(glyph), lineDrawing);
  const int whole = ink(glyph, IconStyle::Glyph);
  // A glyph that draws nothing would make the ratios below meaningless.
  QVERIFY(whole > 0);
  if (lineDrawing) {
    // Filling what the lines enclose adds a lot; the outline of lines is the lines.
    QVERIFY(ink(glyph, IconStyle::Solid) > whole * 1.3);
  } else {
    // The outline of a filled shape leaves its inside empty; the shape is already solid.
    QVERIFY(ink(glyph, IconStyle::Outline) < whole * 0.8);
  }
}

void IconsTest::glyphDrawsWhereTheFontDrawsIt_data() {
  QTest::addColumn<IconGlyph>("glyph");
  QTest::addColumn<int>("size");
  QTest::newRow("gear, 18") << IconGlyph::Settings << 18;
  QTest::newRow("antenna, 24") << IconGlyph::Antenna << 24;
  QTest::newRow("chevron, 13") << IconGlyph::ChevronRight << 13;
  QTest::newRow("shield, 40") << IconGlyph::VerifiedUser << 40;
}

// A glyph is drawn from the font's own bytes, not through the font database: it lands where
// drawing the registered font as text puts it, at the same size.
void IconsTest::glyphDrawsWhereTheFontDrawsIt() {
  QFETCH(IconGlyph, glyph);
  QFETCH(int, size);
  QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  // The copy shares its pixels only until one image is painted on, so both drawings start from the
  // same clear canvas of equal size and format.
  QImage text = drawn;
  {
    QPainter painter(&drawn);
    // No style is passed, so this tests the default one, which has to match the font's own shape.
    Icon::paint(painter, QRectF(0, 0, size, size), glyph, Qt::black);
  }
  {
    QPainter painter(&text);
    const QFont font = Icon::font(size);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(Icon::text(glyph));
    painter.setFont(font);
    // The point given to drawText is the left end of the baseline. The text is centred by its
    // advance across and by its ascent and descent down: for size 24, advance 24, ascent 20 and
    // descent 4 the point is (0, 20), which fills the square from 0 to 24.
    painter.drawText(
        QPointF(size / 2.0 - advance / 2, size / 2.0 + (metrics.ascent() - metrics.descent()) / 2),
        Icon::text(glyph));
  }
  const Ink ours = inkOf(drawn);
  const Ink theirs = inkOf(text);
  // Two empty images would agree in every check below, so the reference must hold some ink.
  QVERIFY(theirs.total > 0);
  // Allows a tenth of the reference in either direction, rounded down: for a total of 5234 the
  // difference may be 523.
  QVERIFY2(std::abs(ours.total - theirs.total) <= theirs.total / 10,
           qPrintable(QStringLiteral("%1 against %2").arg(ours.total).arg(theirs.total)));
  for (const auto& [a, b] : {std::pair{ours.box.left(), theirs.box.left()},
                             {ours.box.top(), theirs.box.top()},
                             {ours.box.right(), theirs.box.right()},
                             {ours.box.bottom(), theirs.box.bottom()}}) {
    // Each edge may be off by one pixel, which absorbs rounding: 3 against 4 passes, 3 against 5
    // fails.
    QVERIFY2(std::abs(a - b) <= 1, qPrintable(QStringLiteral("edge %1 against %2").arg(a).arg(b)));
  }
}

// Glyphs are kept once drawn; the kept one is per colour, so a new colour is drawn anew, and the
// old colour comes back unchanged.
void IconsTest::iconViewRedrawsInANewColour() {
  // The view takes a function from the palette's colours to a colour. This one ignores its
  // argument, so the result does not depend on the theme.
  IconView view(IconGlyph::Snowflake, 24, [](const AppColors&) { return QColor(Qt::blue); });
  QVERIFY(pixelsOf(view.grab().toImage(), Qt::blue) > 20);
  view.setColor([](const AppColors&) { return QColor(Qt::red); });
  QImage image = view.grab().toImage();
  QVERIFY(pixelsOf(image, Qt::red) > 20);
  // No blue may remain: this would catch both a kept blue picture being reused and the red one
  // being painted over it.
  QCOMPARE(pixelsOf(image, Qt::blue), 0);
  // Has the same glyph, size and colour as the first view had at the start, but is drawn after the
  // red one, so a kept picture mixed up between colours would show here.
  IconView twin(IconGlyph::Snowflake, 24, [](const AppColors&) { return QColor(Qt::blue); });
  image = twin.grab().toImage();
  QVERIFY(pixelsOf(image, Qt::blue) > 20);
  QCOMPARE(pixelsOf(image, Qt::red), 0);
  // The last picture of this view was red, so finding no red shows that removing the glyph also
  // clears what was drawn.
  view.setGlyph(IconGlyph::None);
  QCOMPARE(pixelsOf(view.grab().toImage(), Qt::red), 0);
}

// Creates the application object before the tests run; fonts, pixmaps and widgets need it.
QTEST_MAIN(IconsTest)
#include "icons_test.moc"
