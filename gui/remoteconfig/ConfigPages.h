#pragma once
// The configuration pages the device configuration window holds, one header for the window: each
// is a configuration page of its area's type and record length with the signals and slots the
// window connects.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"
#include "gui/remoteconfig/alarm/CExceptionHandling.h"
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "gui/remoteconfig/channel/CCameraParamConfig.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/COutputModeConfig.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/system/CRecordConfig.h"
#include "gui/remoteconfig/system/CSnapConfig.h"
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/remoteconfig/system/CSystemVersion.h"
