// A standalone plain grpc++ client for the unary benchmark: a synchronous stub on one channel over
// loopback TLS, reading GetDevice on command. No Qt.
//
//   unary_client <port> <authority.pem> <name>
// Each line "<n>" on standard input runs n reads one after another and answers with one line of n
// latencies in nanoseconds, or with "error <code> <message>" if a read fails. Ends at end of input.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "activation/v1/activation.grpc.pb.h"

namespace v1 = varnet::activation::v1;
using Clock = std::chrono::steady_clock;

namespace {

std::string readFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "unary_client: cannot read %s\n", path);
    std::exit(2);
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: unary_client <port> <authority.pem> <name>\n");
    return 2;
  }
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = readFile(argv[2]);
  grpc::ChannelArguments arguments;
  arguments.SetSslTargetNameOverride(argv[3]);
  arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  auto stub = v1::ActivationService::NewStub(
      grpc::CreateCustomChannel(std::string("127.0.0.1:") + argv[1], grpc::SslCredentials(tls), arguments));

  std::vector<long long> nanos;
  std::string line;
  while (std::getline(std::cin, line)) {
    const int count = std::stoi(line);
    nanos.clear();
    grpc::Status failure;
    for (int i = 0; i < count && failure.ok(); ++i) {
      const auto start = Clock::now();
      grpc::ClientContext context;
      context.AddMetadata("authorization", "Bearer bench-token");
      context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
      v1::GetDeviceRequest request;
      request.mutable_meta()->set_operator_id("demo-b");
      request.set_device_id("dev-1");
      v1::Device device;
      failure = stub->GetDevice(&context, request, &device);
      nanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }
    if (!failure.ok()) {
      std::printf("error %d %s\n", static_cast<int>(failure.error_code()), failure.error_message().c_str());
    } else {
      for (std::size_t i = 0; i < nanos.size(); ++i) std::printf(i ? " %lld" : "%lld", nanos[i]);
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
