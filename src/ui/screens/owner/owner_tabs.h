#pragma once

class QWidget;
struct AppContext;

// The tabs of the owner's console, in the order of its tab bar. The console creates a tab the
// first time it is chosen and keeps it alive (hidden) while others are shown. Each tab reaches
// the service only through context.backend->assurance(), obtained at the moment it calls.
QWidget* makeDigestTab(const AppContext& context);
QWidget* makeReconciliationTab(const AppContext& context);
QWidget* makeChainTab(const AppContext& context);
QWidget* makeCredentialsTab(const AppContext& context);
QWidget* makeReleaseTab(const AppContext& context);
QWidget* makeGatewayTab(const AppContext& context);
QWidget* makeActionsTab(const AppContext& context);
