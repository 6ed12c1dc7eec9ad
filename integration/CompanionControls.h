#pragma once
// Makes the program's own controls that the companion pages' templates name ("custom:CNumEdit")
// known to the dialog builder. Safe to call more than once.
namespace vyx {
void registerCompanionControls();
}
