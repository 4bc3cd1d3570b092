/*
 * Defines the logging categories with info as their default threshold, so debug messages start
 * disabled.
 */
#include "core/base/DebugLog.h"

Q_LOGGING_CATEGORY(lcPelkoApi, "pelko.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPelkoEngine, "pelko.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPelkoStores, "pelko.stores", QtInfoMsg)
