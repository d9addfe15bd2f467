// Writes one event as a compact JSON object, member by member. Any thread.
#pragma once

#include "session/nat/ConnType.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

class EventText {
public:
    EventText() { m_writer.StartObject(); }
    /// Begins as nearly every event does.
    EventText(const char* type, std::string_view id) : EventText() { Add("type", type).Add("device_id", id); }

    EventText& Add(const char* name, int number);
    EventText& Add(const char* name, ConnType route) { return Add(name, static_cast<int>(route)); }
    EventText& Add(const char* name, std::string_view text);
    EventText& AddValue(std::string_view name, const rapidjson::Value& value);

    /// A member that is an object. What is added goes there until EndObject.
    EventText& BeginObject(const char* name);
    EventText& EndObject();

    /// A member that is an array of objects, each from BeginElement to EndObject.
    EventText& BeginArray(const char* name);
    EventText& BeginElement();
    EventText& EndArray();

    std::string Finish();

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer{m_buffer};
};
