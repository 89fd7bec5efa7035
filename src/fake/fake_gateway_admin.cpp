/*
 * Renders three JSON bodies from one Input that only borrows its gateway, devices and packages;
 * these are dereferenced untested, so the caller must set the ones a body reads. Keys come out in
 * the order they are written here, because the JSON type is the ordered one. Device ids are sorted
 * first, since a QHash iterates in no fixed order, so equal input gives equal text.
 */
#include "fake/fake_gateway_admin.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
namespace pb = varnet::activation::v1;

// ACTIVE reads "entitled" and REVOKED reads "blocked" here; a status outside the five listed falls
// through to "unknown".
std::string statusWord(pb::DeviceStatus status) {
  switch (status) {
    case pb::DEVICE_STATUS_ACTIVE:
      return "entitled";
    case pb::DEVICE_STATUS_SUSPENDED:
      return "suspended";
    case pb::DEVICE_STATUS_DORMANT:
      return "dormant";
    case pb::DEVICE_STATUS_REMOVED:
      return "removed";
    case pb::DEVICE_STATUS_REVOKED:
      return "blocked";
    default:
      return "unknown";
  }
}

// Decides who occupies a seat in licences(): suspended and dormant devices still do, removed and
// revoked ones do not.
bool enforced(pb::DeviceStatus status) {
  return status == pb::DEVICE_STATUS_ACTIVE || status == pb::DEVICE_STATUS_SUSPENDED ||
         status == pb::DEVICE_STATUS_DORMANT;
}

QStringList sortedIds(const QHash<QString, GwDevice>& devices) {
  QStringList ids = devices.keys();
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

std::string FakeGatewayAdmin::status(const Input& input) {
  int entitled = 0;
  // The comparison adds 1 or 0, so ACTIVE devices alone count as entitled, while "devices" below
  // is the size of the whole hash whatever the statuses.
  for (const GwDevice& d : *input.devices) entitled += d.status == pb::DEVICE_STATUS_ACTIVE;
  Json body = {
      {"gateway", "gw-" + input.gateway->id()},
      {"listen", input.gateway->gateway_address()},
      {"firmware", "edge-gw 4.2.1 (build 7731)"},
      {"uptime_s", input.upSince.secsTo(input.now)},
      {"time", input.now.toUTC().toString(Qt::ISODate).toStdString()},
      {"relay", {{"state", "connected"}, {"licensed_groups", input.licensedGroups}, {"rtt_ms", 18}}},
      {"store", {{"devices", input.devices->size()}, {"entitled", entitled}, {"journal", "ok"}}},
  };
  return body.dump(2) + "\n";
}

std::string FakeGatewayAdmin::devices(const Input& input) {
  Json list = Json::array();
  for (const QString& id : sortedIds(*input.devices)) {
    const GwDevice& d = input.devices->value(id);
    Json groups = Json::array();
    groups.push_back(d.basePackage.toStdString());
    for (const QString& a : d.addons) groups.push_back(a.toStdString());
    list.push_back({{"device", id.toStdString()}, {"state", statusWord(d.status)}, {"groups", groups}});
  }
  return Json{{"count", list.size()}, {"devices", list}}.dump() + "\n";
}

std::string FakeGatewayAdmin::licences(const Input& input) {
  // Seats in use by package id. A device takes one for its base and one for each add-on, so
  // base.family with addon.kids raises two counters.
  std::map<std::string, int> used;
  for (const GwDevice& d : *input.devices) {
    if (!enforced(d.status)) continue;
    ++used[d.basePackage.toStdString()];
    for (const QString& a : d.addons) ++used[a.toStdString()];
  }
  Json groups = Json::array();
  for (const pb::Package& p : *input.packages) {
    const int inUse = used.count(p.id()) ? used.at(p.id()) : 0;
    // With 12 enforced devices on a base package the row reads seats 500, in_use 12, free 488.
    const int seats = p.kind() == "base" ? 500 : 150;
    groups.push_back({{"group", p.id()}, {"seats", seats}, {"in_use", inUse}, {"free", seats - inUse}});
  }
  return Json{{"licence", "LIC-" + input.gateway->id() + "-2026"}, {"groups", groups}}.dump(2) + "\n";
}
