#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/server.h>
#include <grpcpp/support/status.h>

// A loopback gRPC server over TLS that answers every method through one script, with raw bytes,
// and records what each call carried. Stands in for a service process in the channel tests.
class GrpcTestServer final {
 public:
  struct Call {
    std::string method;
    std::string request;
    std::multimap<std::string, std::string> metadata;
    // The client's address and port: one per connection.
    std::string peer;
    std::chrono::system_clock::time_point deadline;

    std::string header(const std::string& name) const {
      const auto found = metadata.find(name);
      return found == metadata.end() ? std::string() : found->second;
    }
  };

  struct Reply {
    grpc::Status status = grpc::Status::OK;
    // Encoded answers: one for a unary call, any number for a stream.
    std::vector<std::string> messages;
    // Sent after messages, shared with the script instead of copied (a long stream).
    std::shared_ptr<const std::vector<std::string>> stream;
    std::multimap<std::string, std::string> headers;
    std::multimap<std::string, std::string> trailers;
    // Do not end the call after the messages; only the client's cancel (or deadline) ends it.
    bool holdOpen = false;
    // Send the headers as soon as the call is read, not with the first message.
    bool headersFirst = false;
  };

  using Script = std::function<Reply(const Call&)>;

  // chain and key are file names made by make_test_certs.sh.
  GrpcTestServer(const std::string& chain, const std::string& key, Script script);
  ~GrpcTestServer();

  int port() const { return m_port; }
  void setScript(Script script);

  std::vector<Call> calls() const;
  std::vector<Call> calls(const std::string& method) const;
  int cancelled() const;

  template <typename Message>
  static Reply answer(const Message& message) {
    Reply reply;
    reply.messages = {message.SerializeAsString()};
    return reply;
  }
  static Reply refuse(grpc::Status status) {
    Reply reply;
    reply.status = std::move(status);
    return reply;
  }
  static Reply hold(std::vector<std::string> messages = {}) {
    Reply reply;
    reply.messages = std::move(messages);
    reply.holdOpen = true;
    return reply;
  }

 private:
  class Service;
  class Reactor;

  mutable std::mutex m_mutex;
  Script m_script;
  std::vector<Call> m_calls;
  int m_cancelled = 0;
  std::unique_ptr<Service> m_service;
  std::unique_ptr<grpc::Server> m_server;
  int m_port = 0;
};
