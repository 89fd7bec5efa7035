/*
 * Runs sign-in, renewal and sign-out on the demo store after a simulated delay. The pause comes
 * first and throws if the backend went away meanwhile, so the store is not reached through a dead
 * reference.
 */
#include "fake/fake_auth_api.h"

#include "fake/fake_backend.h"
#include "fake/fake_store.h"

QCoro::Task<SessionState> FakeAuthApi::login(LoginRequest request) {
  co_await m_backend.pause();
  co_return m_backend.store()->login(request);
}

QCoro::Task<SessionState> FakeAuthApi::refresh(SessionState state) {
  co_await m_backend.pause();
  co_return m_backend.store()->refresh(state.refreshToken);
}

QCoro::Task<void> FakeAuthApi::logout(SessionState state) {
  co_await m_backend.pause();
  m_backend.store()->logout(state.accessToken);
}
