#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Glyphs of the embedded Material Design icon font, by code point. The names say what the glyph
// shows so that screens can pick by meaning; None stands for "no icon" in options structs.
enum class IconGlyph : char16_t {
  None = 0,
  Antenna = 0xe8bf,  // settings_input_antenna: the product mark
  QrCode = 0xef6b,
  QrCodeScanner = 0xf206,  // QR code in a viewfinder
  LibraryAdd = 0xe02e,     // two stacked rectangles with a plus
  LibraryAddCheck = 0xe9b7,
  Tv = 0xe333,  // television
  LiveTv = 0xe639,
  TvOff = 0xe647,
  Devices = 0xe1b1,
  People = 0xe7fb,  // two persons
  PeopleOutline = 0xe7fc,
  Group = 0xe7ef,
  Groups = 0xf233,
  Person = 0xe7fd,
  PersonOutline = 0xe7ff,
  AccountCircle = 0xe853,
  Badge = 0xea67,
  VerifiedUser = 0xe8e8,  // shield with a check mark
  Shield = 0xe9e0,
  Security = 0xe32a,
  Policy = 0xea17,
  AdminPanel = 0xef3d,
  Verified = 0xef76,  // sealed check mark
  Settings = 0xe8b8,  // gear
  Tune = 0xe429,
  Logout = 0xe9ba,  // arrow leaving a square
  ExitToApp = 0xe879,
  Business = 0xe0af,
  Apartment = 0xea40,
  Lock = 0xe897,
  LockOpen = 0xe898,
  Key = 0xe73c,
  VpnKey = 0xe0da,
  Password = 0xf042,
  Fingerprint = 0xe90d,
  Tag = 0xe9ef,  // number sign
  Pin = 0xf045,  // number field
  Label = 0xe892,
  Info = 0xe88e,  // information
  InfoOutline = 0xe88f,
  Error = 0xe000,  // exclamation in a circle
  ErrorOutline = 0xe001,
  Warning = 0xe002,  // exclamation in a triangle
  WarningAmber = 0xf083,
  Report = 0xe160,  // exclamation in an octagon
  Block = 0xe14b,
  NoEntry = 0xe644,  // do_not_disturb_on
  Close = 0xe5cd,    // cross
  Cancel = 0xe5c9,
  Check = 0xe5ca,        // check mark
  CheckCircle = 0xe86c,  // check mark in a circle
  CheckCircleOutline = 0xe92d,
  RadioButtonUnchecked = 0xe836,  // empty ring: a choice not taken
  DoneAll = 0xe877,
  ChevronRight = 0xe5cc,  // forward chevron
  ArrowBack = 0xe5c4,
  ArrowForwardIos = 0xe5e1,
  OpenInNew = 0xe89e,  // open-in-new-place arrow
  Snowflake = 0xeb3b,  // ac_unit
  Refresh = 0xe5d5,
  Sync = 0xe627,  // circular arrows
  SyncProblem = 0xe629,
  Autorenew = 0xe863,
  Cached = 0xe86a,
  History = 0xe889,
  Cloud = 0xe2bd,
  CloudDone = 0xe2bf,
  CloudOff = 0xe2c1,
  CloudUpload = 0xe2c3,   // upload to cloud
  FileDownload = 0xe2c4,  // document download
  SystemUpdate = 0xe62a,
  Update = 0xe923,
  NewReleases = 0xe031,
  Flask = 0xea4b,      // science
  Speed = 0xe9e4,      // speedometer
  Inventory = 0xe1a1,  // box (inventory_2)
  Gavel = 0xe90e,      // hammer
  Build = 0xe869,      // wrench
  WifiOff = 0xe648,    // crossed-out Wi-Fi
  Power = 0xe8ac,
  PlayArrow = 0xe037,  // play
  Pause = 0xe034,
  Flag = 0xe153,
  Timer = 0xe425,
  Schedule = 0xe8b5,  // clock
  HourglassEmpty = 0xe88b,
  Pending = 0xef64,
  FactCheck = 0xf0c5,
  Rule = 0xf1c2,
  ReceiptLong = 0xef6e,
  AccountTree = 0xe97a,
  Link = 0xe157,
  LinkOff = 0xe16f,
  CompareArrows = 0xe915,
  SwapHoriz = 0xe8d4,
  Dns = 0xe875,
  Router = 0xe328,
  Hub = 0xe9f4,
  Search = 0xe8b6,
  FilterList = 0xe152,
  Add = 0xe145,
  Remove = 0xe15b,
  Edit = 0xe3c9,
  Delete = 0xe872,
  DeleteForever = 0xe92b,
  ContentCopy = 0xe14d,
  Visibility = 0xe8f4,
  VisibilityOff = 0xe8f5,
  ThumbUp = 0xe8dc,
  ThumbDown = 0xe8db,
  HowToReg = 0xe174,
  ManageAccounts = 0xf02e,
  Inbox = 0xe156,
};

// How a glyph is drawn. The embedded font is the filled set and has outline twins for only a few
// glyphs, so the kit derives them: Outline keeps a thin band along every edge of the glyph (a solid
// gear becomes an outlined gear), Solid fills what the glyph's lines enclose (the screen of a
// television drawn as a frame).
enum class IconStyle { Glyph, Outline, Solid };

// Paints glyphs of the embedded icon font. The font is registered with the application once, on
// first use, from the program's resources.
class Icon final {
 public:
  Icon() = delete;

  // Family name of the embedded font; empty when it could not be loaded.
  static QString family();

  // The icon font at the given pixel size (one glyph fills a size-by-size square).
  static QFont font(int pixelSize);

  static QString text(IconGlyph glyph);

  // Draws the glyph centred in rect, sized to the rect's smaller side.
  static void paint(QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color,
                    IconStyle style = IconStyle::Glyph);

  // Whether the glyph is drawn in lines only (its outline is nearly all of it), like a television
  // as a frame, rather than as a filled shape.
  static bool isLineDrawing(IconGlyph glyph);

  static QPixmap pixmap(IconGlyph glyph, int size, const QColor& color, qreal devicePixelRatio = 1.0);
  // The same, drawn once per glyph, size, colour and scale and then kept (in QPixmapCache).
  static QPixmap cachedPixmap(IconGlyph glyph, int size, const QColor& color, qreal devicePixelRatio);
  static QIcon icon(IconGlyph glyph, int size, const QColor& color);
};
