#pragma once
// Hands the page factory the alarm area's pages: the alarm list (12) and the alarm configuration
// (14).
void registerAlarmPages();
