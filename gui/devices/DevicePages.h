#pragma once
// Hands the page factory the device area's pages: the device manager (6) and the batch upgrade (37).
void registerDevicePages();
