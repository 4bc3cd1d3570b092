#pragma once
// Hands the page factory the pages of the client's own accounts and settings: the client settings
// page (11).
void registerUserPages();
