/*
 * Hands out one shared channel and replaces it by age, counted from its making and not from its
 * last use.
 */
#include "grpc/service_channel.h"

ServiceChannel::ServiceChannel(Factory factory, std::chrono::milliseconds lifetime, Clock clock)
    : m_factory(std::move(factory)),
      m_lifetime(lifetime),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

std::shared_ptr<grpc::Channel> ServiceChannel::current() {
  const auto now = m_clock();
  // A null channel is never kept: each call asks the factory again.
  if (!m_channel || now - m_madeAt >= m_lifetime) {
    m_channel = m_factory();
    m_madeAt = now;
  }
  return m_channel;
}
