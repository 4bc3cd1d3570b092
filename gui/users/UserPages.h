#pragma once
// Hands the page factory the pages of the client's own accounts and settings: the client settings
// page (11) and the users page (15).
void registerUserPages();
