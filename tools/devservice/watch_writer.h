#pragma once

#include <QList>
#include <QMetaObject>

#include <grpcpp/server_context.h>
#include <grpcpp/support/server_callback.h>

#include "activation/v1/activation.pb.h"
#include "dev_dispatcher.h"

// One device watch: the kept events after fromSeq, then every new event of the caller's
// operator, written one at a time, until the caller's token expires. Its state lives on the main thread;
// gRPC's reactions only post there. It deletes itself on the main thread once the call is done.
class WatchWriter final : public grpc::ServerWriteReactor<varnet::activation::v1::DeviceEvent> {
 public:
  WatchWriter(const DevDispatcher* dispatcher, grpc::CallbackServerContext* context,
              const varnet::activation::v1::WatchDevicesRequest* request);

  void OnWriteDone(bool ok) override;
  void OnCancel() override;
  void OnDone() override;

 private:
  void start();
  void enqueue(const varnet::activation::v1::DeviceEvent& event);
  void pump();
  void finish(const grpc::Status& status);

  const DevDispatcher* m_dispatcher;
  grpc::CallbackServerContext* m_context;
  const varnet::activation::v1::WatchDevicesRequest* m_request;
  QString m_operatorId;
  QList<varnet::activation::v1::DeviceEvent> m_queue;
  varnet::activation::v1::DeviceEvent m_current;
  QMetaObject::Connection m_subscription;
  bool m_writing = false;
  bool m_finishing = false;
  bool m_finished = false;
  grpc::Status m_finalStatus;
};
