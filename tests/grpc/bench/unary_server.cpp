// A standalone plain grpc++ server on loopback TLS for the unary benchmark: answers GetDevice with
// the same device every time, and holds a WatchDevices stream open, silent, until the client
// cancels it. No Qt.
//
//   unary_server <chain.pem> <key.pem>
// Prints "port <n>" once it listens, and shuts down when its standard input ends (the benchmark
// holds the other end, so the server never outlives it).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include "activation/v1/activation.grpc.pb.h"

namespace v1 = varnet::activation::v1;

namespace {

std::string readFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "unary_server: cannot read %s\n", path);
    std::exit(2);
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class Service final : public v1::ActivationService::CallbackService {
 public:
  Service() {
    m_device.set_id("dev-1");
    m_device.set_label("Living room");
  }

  grpc::ServerUnaryReactor* GetDevice(grpc::CallbackServerContext* context, const v1::GetDeviceRequest*,
                                      v1::Device* response) override {
    *response = m_device;
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }

  grpc::ServerWriteReactor<v1::DeviceEvent>* WatchDevices(grpc::CallbackServerContext*,
                                                          const v1::WatchDevicesRequest*) override {
    class Held final : public grpc::ServerWriteReactor<v1::DeviceEvent> {
     public:
      Held() { StartSendInitialMetadata(); }
      void OnCancel() override { Finish(grpc::Status::CANCELLED); }
      void OnDone() override { delete this; }
    };
    return new Held();
  }

 private:
  v1::Device m_device;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: unary_server <chain.pem> <key.pem>\n");
    return 2;
  }
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({readFile(argv[2]), readFile(argv[1])});
  Service service;
  int port = 0;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &port);
  builder.RegisterService(&service);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (!server || port == 0) {
    std::fprintf(stderr, "unary_server: could not listen\n");
    return 1;
  }
  std::printf("port %d\n", port);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server->Shutdown();
  return 0;
}
