/*
 * Answers ReadGateway, written by hand because the store's answer may be changed before it is
 * sent: with a body size set, the devices JSON of a reachable gateway gives way to a generated
 * one.
 */
#include "assurance_handler.h"

#include <string>

namespace v1 = varnet::activation::v1;

namespace {

// The devices body of a gateway that enforces many more devices: the same one-line shape, with
// entries added until it is at least bytes long.
std::string bulkDevicesBody(int bytes) {
  std::string entries;
  entries.reserve(static_cast<size_t>(bytes) + 128);
  int count = 0;
  // Only the entries count towards bytes; the wrapper comes on top. With bytes = 100 the first
  // entry gives 57 characters, the second and its comma 115, so the loop stops at two.
  while (static_cast<int>(entries.size()) < bytes) {
    if (count > 0) entries += ',';
    entries += R"({"device":"bulk-)" + std::to_string(count) + R"(","state":"entitled","groups":["basic"]})";
    ++count;
  }
  return R"({"count":)" + std::to_string(count) + R"(,"devices":[)" + entries + "]}\n";
}

}  // namespace

grpc::ServerUnaryReactor* AssuranceHandler::ReadGateway(grpc::CallbackServerContext* context,
                                                        const v1::ReadGatewayRequest* request,
                                                        v1::GatewayView* response) {
  FakeStore* store = m_dispatcher->store();
  const int bytes = m_gatewayBodyBytes;
  return m_dispatcher->unary(context, request, response,
                             [store, bytes](const FakeActor& actor, const v1::ReadGatewayRequest& r) {
                               v1::GatewayView view = store->readGateway(actor, r);
                               // An unreachable gateway keeps the store's view.
                               if (bytes > 0 && view.reachable())
                                 view.set_devices_json(bulkDevicesBody(bytes));
                               return view;
                             });
}
