// The shared library has no work to do at load or unload: everything starts in Pelko_Client_Init.
// The exported functions come from the exports archive, linked whole into this library.
