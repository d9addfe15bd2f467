#include "session/EventText.h"

EventText& EventText::Add(const char* name, int number)
{
    m_writer.Key(name);
    m_writer.Int(number);
    return *this;
}

EventText& EventText::Add(const char* name, std::string_view text)
{
    m_writer.Key(name);
    m_writer.String(text.empty() ? "" : text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return *this;
}

EventText& EventText::AddValue(std::string_view name, const rapidjson::Value& value)
{
    m_writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    value.Accept(m_writer);
    return *this;
}

EventText& EventText::BeginObject(const char* name)
{
    m_writer.Key(name);
    m_writer.StartObject();
    return *this;
}

EventText& EventText::EndObject()
{
    m_writer.EndObject();
    return *this;
}

EventText& EventText::BeginArray(const char* name)
{
    m_writer.Key(name);
    m_writer.StartArray();
    return *this;
}

EventText& EventText::BeginElement()
{
    m_writer.StartObject();
    return *this;
}

EventText& EventText::EndArray()
{
    m_writer.EndArray();
    return *this;
}

std::string EventText::Finish()
{
    m_writer.EndObject();
    return {m_buffer.GetString(), m_buffer.GetSize()};
}
