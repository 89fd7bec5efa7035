#pragma once

#include <QString>

// Who this program is, as the update store and the services know it.
struct AppIdentity {
  QString id;
  QString name;
  QString bundleId;
  QString version;
  qint64 build = 0;
  QString channel;

  // "Version 1.0.0 Beta (10)": what the operator sees.
  QString label() const;
  // "Orvel 1.0.0 Beta": the name, version and channel, as the settings and the about box show it.
  QString versionLine() const;
  // "orvel/1.0.0+10": what every service call carries as "x-varnet-app".
  QString header() const;

  // The identity built into this program; run from a bundle, the version and build its Info.plist
  // gives (see BundleSettings).
  static AppIdentity program();
};
