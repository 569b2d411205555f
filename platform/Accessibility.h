#pragma once
// Tells assistive technology what the platform's own controls are: the stepper as a spin box with a
// value and increase/decrease actions, the segmented control as a group of its segments.
namespace bedwise::platform {

// Idempotent; the controls call it from their constructors.
void installAccessibleFactory();

}  // namespace bedwise::platform
