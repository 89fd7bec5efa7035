/*
 * Answers each device watch call with a new WatchWriter, returned as the stream's reactor.
 */
#include "activation_handler.h"

#include "watch_writer.h"

grpc::ServerWriteReactor<varnet::activation::v1::DeviceEvent>* ActivationHandler::WatchDevices(
    grpc::CallbackServerContext* context, const varnet::activation::v1::WatchDevicesRequest* request) {
  return new WatchWriter(m_dispatcher, context, request);
}
