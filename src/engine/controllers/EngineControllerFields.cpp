/*
 * Rereads the proxy settings from the proxy settings file.
 */
#include "engine/controllers/EngineControllerFields.h"

#include "common/proxy/ProxySettingFile.h"

void EngineControllerFields::reloadProxySettings() { setProxyObjectWithSettingsFile(ProxySettingFile::path()); }
