#pragma once

// Gives the kit's controls and the screens' own views their interfaces for assistive technology.
// Called once before the first window is made.
void installAppAccessibility();
