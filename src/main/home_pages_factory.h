#pragma once

#include "main/home_pages.h"

// The real sign-in screen, shell and menu bar.
HomePages homePages();
