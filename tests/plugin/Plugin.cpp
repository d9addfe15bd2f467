#include "plugin/Plugin.h"

using netaccess_p2pquorvasdk::VantriProAccess;

extern "C" Plugin* GetPlugin()
{
    static Plugin plugin{VantriProAccess::Init,
                         [](__tagNewP2PPlayParam* play) { return VantriProAccess().P2PStartVideo(play); },
                         VantriProAccess::Uninit};
    return &plugin;
}
