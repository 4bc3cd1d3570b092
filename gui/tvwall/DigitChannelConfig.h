#pragma once
// The digital-channel configuration of a device (configuration type 61), as the decoder preview
// reads and writes it: the one layout of a recorder's channel table
// (platform/configrecords/Channels.h), 64 digital channels, each with a link mode, the number of
// the source used in single mode and 32 sources. Only the fields named there are touched; every
// other byte travels back to the device as it was read.
#include "platform/configrecords/Channels.h"

using REMOTE_CHANNEL_CFG = configrecords::RemoteSourceEntry;
using DIGIT_CHANNEL_CFG = configrecords::DigitalChannelRecord;
using DIGIT_CHANNEL_CONFIG_INFO = configrecords::DIGIT_CHANNEL_CONFIG_INFO;

constexpr int kDigitChannelConfigType = 61;
constexpr int kDigitChannelCount = configrecords::kDigitalChannels;
constexpr int kRemoteConfigCount = configrecords::kRemoteSources;
