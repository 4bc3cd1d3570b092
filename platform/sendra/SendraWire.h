/* How Sendra talks to a device: the device commands it sends through the get and save callbacks
 * and the size of the record each command carries. The simulated device world reads this header
 * to answer the same commands with records of the same layout.
 *
 * Commands that carry a channel pass it with the record; device-wide records pass -1.
 */
#ifndef SENDRA_WIRE_H
#define SENDRA_WIRE_H

#include <stdint.h>

#define SENDRA_CMD_BASE 0x5E000
#define SENDRA_CMD_NET_SERVICE (SENDRA_CMD_BASE + 0x2000) /* + the net-service sub-kind */

#define SENDRA_CMD_SYSTEM_FUNCTION (SENDRA_CMD_BASE + 0)   /* 150 bytes of ability flags */
#define SENDRA_CMD_SYSTEM_VERSION (SENDRA_CMD_BASE + 1)    /* 636 */
#define SENDRA_CMD_NET_COMMON (SENDRA_CMD_BASE + 2)        /* 2980 */
#define SENDRA_CMD_WIFI_SEARCH (SENDRA_CMD_BASE + 20)      /* 4484 */
#define SENDRA_CMD_DISK_INFO (SENDRA_CMD_BASE + 34)        /* 5224 */
#define SENDRA_CMD_DISK_CONTROL 29                         /* 10408; the device's long-running control */
#define SENDRA_CMD_RECORD (SENDRA_CMD_BASE + 35)           /* 1372, per channel */
#define SENDRA_CMD_SNAPSHOT (SENDRA_CMD_BASE + 36)         /* 1356, per channel */
#define SENDRA_CMD_GENERAL (SENDRA_CMD_BASE + 37)          /* 8812 */
#define SENDRA_CMD_DEFAULT_SET (SENDRA_CMD_BASE + 38)      /* 14 */
#define SENDRA_CMD_RESUME_DEFAULT (SENDRA_CMD_BASE + 138)  /* 14: restores what the record names */
#define SENDRA_CMD_ENCODE (SENDRA_CMD_BASE + 39)           /* 3915212 */
#define SENDRA_CMD_DISPLAY (SENDRA_CMD_BASE + 40)          /* 1367824, channel names at 23056 */
#define SENDRA_CMD_PTZ (SENDRA_CMD_BASE + 42)              /* 17172 */
#define SENDRA_CMD_CAMERA_PARAM (SENDRA_CMD_BASE + 43)     /* 23288, per channel */
#define SENDRA_CMD_ABNORMAL_ALARM (SENDRA_CMD_BASE + 44)   /* 12828 */
#define SENDRA_CMD_MOTION_ALARM (SENDRA_CMD_BASE + 45)     /* 2720, per channel */
#define SENDRA_CMD_SHELTER_ALARM (SENDRA_CMD_BASE + 46)    /* 2580, per channel */
#define SENDRA_CMD_VIDEO_LOSS_ALARM (SENDRA_CMD_BASE + 47) /* 2576, per channel */
#define SENDRA_CMD_ALARM_IN (SENDRA_CMD_BASE + 48)         /* 166432, per channel */
#define SENDRA_CMD_ALARM_OUT (SENDRA_CMD_BASE + 49)        /* 528 */
#define SENDRA_CMD_USER_MANAGER (SENDRA_CMD_BASE + 52)     /* 721972 */
#define SENDRA_CMD_USER_ADD (SENDRA_CMD_BASE + 53)         /* 6536 */
#define SENDRA_CMD_GROUP_ADD (SENDRA_CMD_BASE + 54)        /* 6468 */
#define SENDRA_CMD_USER_MODIFY (SENDRA_CMD_BASE + 55)      /* 6568 */
#define SENDRA_CMD_GROUP_MODIFY (SENDRA_CMD_BASE + 56)     /* 6500 */
#define SENDRA_CMD_PASSWORD_MODIFY (SENDRA_CMD_BASE + 57)  /* 96 */
#define SENDRA_CMD_USER_DELETE (SENDRA_CMD_BASE + 58)      /* 32: the name */
#define SENDRA_CMD_GROUP_DELETE (SENDRA_CMD_BASE + 59)     /* 32: the name */
#define SENDRA_CMD_DIGITAL_CHANNEL (SENDRA_CMD_BASE + 61)  /* 1239336 */
#define SENDRA_CMD_DIGITAL_REMOTE (SENDRA_CMD_BASE + 62)   /* 216 */
#define SENDRA_CMD_LOCAL_SEARCH (SENDRA_CMD_BASE + 63)     /* 102404 */
#define SENDRA_CMD_PROTOCOL_SEARCH (SENDRA_CMD_BASE + 163) /* 102404, channel = the protocol */
#define SENDRA_CMD_MODIFY_NET (SENDRA_CMD_BASE + 64)       /* 220 */
#define SENDRA_CMD_UART (SENDRA_CMD_BASE + 65)             /* 3256 read, 3308 saved */
#define SENDRA_CMD_AUTO_MAINTAIN (SENDRA_CMD_BASE + 66)    /* 96 */
#define SENDRA_CMD_UPGRADE_INFO (SENDRA_CMD_BASE + 166)    /* 2988 */
#define SENDRA_CMD_EXPORT_CONFIG (SENDRA_CMD_BASE + 67)    /* 65604 */
#define SENDRA_CMD_IMPORT_CONFIG (SENDRA_CMD_BASE + 167)   /* 65604 */
#define SENDRA_CMD_DECODER_STATE (SENDRA_CMD_BASE + 68)    /* 13696 */
#define SENDRA_CMD_CHANNEL_MODE (SENDRA_CMD_BASE + 69)     /* 2188 */

#define SENDRA_SIZE_SYSTEM_FUNCTION 150
#define SENDRA_SIZE_SYSTEM_VERSION 636
#define SENDRA_SIZE_NET_COMMON 2980
#define SENDRA_SIZE_NET_RTSP 412
#define SENDRA_OFFSET_NET_RTSP 2568
#define SENDRA_SIZE_WIFI_SEARCH 4484
#define SENDRA_SIZE_DISK_INFO 5224
#define SENDRA_SIZE_DISK_CONTROL 10408
#define SENDRA_SIZE_RECORD 1372
#define SENDRA_SIZE_SNAPSHOT 1356
#define SENDRA_SIZE_GENERAL 8812
#define SENDRA_SIZE_DEFAULT_SET 14
#define SENDRA_SIZE_ENCODE 3915212
#define SENDRA_SIZE_DISPLAY 1367824
#define SENDRA_OFFSET_CHANNEL_NAMES 23056
#define SENDRA_SIZE_CHANNEL_NAMES 4096
#define SENDRA_SIZE_PTZ 17172
#define SENDRA_SIZE_CAMERA_PARAM 23288
#define SENDRA_SIZE_ABNORMAL_ALARM 12828
#define SENDRA_SIZE_MOTION_ALARM 2720
#define SENDRA_SIZE_SHELTER_ALARM 2580
#define SENDRA_SIZE_VIDEO_LOSS_ALARM 2576
#define SENDRA_SIZE_ALARM_IN 166432
#define SENDRA_SIZE_ALARM_OUT 528
#define SENDRA_SIZE_USER_MANAGER 721972
#define SENDRA_SIZE_USER_INFO 6536
#define SENDRA_SIZE_GROUP_INFO 6468
#define SENDRA_SIZE_USER_MODIFY 6568
#define SENDRA_SIZE_GROUP_MODIFY 6500
#define SENDRA_SIZE_PASSWORD_MODIFY 96
#define SENDRA_SIZE_NAME 32
#define SENDRA_SIZE_DIGITAL_CHANNEL 1239336
#define SENDRA_SIZE_DIGITAL_REMOTE 216
#define SENDRA_SIZE_DEVICE_LIST 102404
#define SENDRA_SIZE_MODIFY_NET 220
#define SENDRA_SIZE_UART 3256
#define SENDRA_SIZE_UART_SAVE 3308
#define SENDRA_SIZE_AUTO_MAINTAIN 96
#define SENDRA_SIZE_UPGRADE_INFO 2988
#define SENDRA_SIZE_IMPORT_EXPORT 65604
#define SENDRA_SIZE_DECODER_STATE 13696
#define SENDRA_SIZE_CHANNEL_MODE 2188

/* Net-service sub-kinds that are not one area's whole record. */
#define SENDRA_NET_DDNS 2           /* the DDNS entries */
#define SENDRA_NET_RTSP 19          /* the RTSP block of the net-common record */
#define SENDRA_NET_DDNS_TYPES 1001  /* the DDNS type list */
#define SENDRA_NET_PMS_CLEAR 1005   /* clear the push-message phones */
#define SENDRA_NET_EMAIL_TEST 1006  /* send a test e-mail */
#define SENDRA_NET_KEYBOARD (-1004) /* the network keyboard */

/* Net-service records by sub-kind; 0 for a sub-kind the device does not know. */
static inline int32_t sendraNetServiceSize(int32_t subKind)
{
    switch (subKind) {
    case 0:
        return 516; /* IP filter */
    case SENDRA_NET_DDNS_TYPES:
        return 324; /* DDNS type list */
    case SENDRA_NET_DDNS:
        return 1680; /* DDNS entries */
    case 3:
        return 716; /* e-mail */
    case SENDRA_NET_EMAIL_TEST:
        return 716; /* e-mail test */
    case 5:
        return 216; /* NTP */
    case 6:
        return 212; /* PPPoE */
    case 8:
        return 1720; /* active registration */
    case 9:
        return 332; /* 3G */
    case 10:
        return 208; /* mobile monitoring */
    case 11:
        return 16; /* UPnP */
    case 12:
        return 472; /* FTP */
    case 13:
        return 420; /* Wi-Fi */
    case 14:
        return 1380; /* alarm centre */
    case SENDRA_NET_RTSP:
        return SENDRA_SIZE_NET_RTSP; /* RTSP */
    case 20:
        return 56; /* phone message */
    case 21:
        return 140; /* phone multimedia message */
    case 22:
        return 264; /* DAS */
    case 23:
        return 144; /* local SDK platform */
    case 24:
        return 140; /* god-eye platform */
    case 25:
        return 84; /* cloud */
    case 26:
        return 212; /* VPN */
    case 28:
        return 9064; /* SPVMN */
    case 29:
        return 232; /* push-message service */
    case 32:
        return 228; /* domain server */
    case 35:
        return 392; /* TUTK */
    case 45:
        return 168; /* IPv6 */
    case SENDRA_NET_PMS_CLEAR:
        return 4; /* clear push-message phones */
    case SENDRA_NET_KEYBOARD:
        return 2104; /* network keyboard */
    default:
        return 0;
    }
}

#endif /* SENDRA_WIRE_H */
