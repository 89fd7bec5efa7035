#pragma once

// In this order: an installation moves forward through them and any failure returns to Idle.
enum class UpdatePhase { Idle, Checking, Downloading, Verifying, Installing };
