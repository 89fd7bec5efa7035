#pragma once

#include <thread>

#include <grpcpp/completion_queue.h>

// A completion queue and the one thread that waits on it. Every tag given to an operation on the
// queue is a CompletionThread::Tag, whose proceed() runs on that thread. The waiting thread polls
// the connections itself, so the thread the answer wakes is the one that handles it; grpc++'s
// callback form instead wakes a pool of its own threads and hands each completion on once more.
// Destruction shuts the queue and waits until every operation started on it has ended: the owner
// cancels what still runs first.
class CompletionThread final {
 public:
  class Tag {
   public:
    virtual void proceed(bool ok) = 0;

   protected:
    ~Tag() = default;
  };

  CompletionThread();
  ~CompletionThread();
  CompletionThread(const CompletionThread&) = delete;
  CompletionThread& operator=(const CompletionThread&) = delete;

  grpc::CompletionQueue* queue() { return &m_queue; }

 private:
  grpc::CompletionQueue m_queue;
  std::thread m_thread;
};
