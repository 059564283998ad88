#include "platform/foundation/UserDefaultsFile.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace foundation {

namespace {

    using Json = nlohmann::json;

    std::optional<Value> storable(const Json& value)
    {
        if (value.is_string())
            return Value { value.get<std::string>() };
        if (value.is_boolean())
            return Value { value.get<bool>() };
        if (value.is_number_unsigned()
            && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Value { value.get<double>() };
        if (value.is_number_integer())
            return Value { value.get<int64_t>() };
        if (value.is_number_float())
            return Value { value.get<double>() };
        return std::nullopt;
    }

    // Takes the top-level keys of plain values as the parser meets them and stops at the first error, so
    // everything before the damage is kept. Lists and dictionaries are only kept from a whole file.
    class Salvage : public nlohmann::json_sax<Json> {
    public:
        explicit Salvage(ValueMap& values)
            : m_values(values)
        {
        }

        bool null() override { return true; }
        bool boolean(bool value) override { return keep(Value { value }); }
        bool number_integer(number_integer_t value) override { return keep(Value { static_cast<int64_t>(value) }); }
        bool number_unsigned(number_unsigned_t value) override
        {
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return keep(Value { static_cast<double>(value) });
            return keep(Value { static_cast<int64_t>(value) });
        }
        bool number_float(number_float_t value, const string_t&) override { return keep(Value { value }); }
        bool string(string_t& value) override { return keep(Value { value }); }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override
        {
            ++m_depth;
            return true;
        }
        bool key(string_t& key) override
        {
            if (m_depth == 1)
                m_key = key;
            return true;
        }
        bool end_object() override
        {
            --m_depth;
            return true;
        }
        bool start_array(std::size_t) override
        {
            // The file is one dictionary; a list at the top holds no keys.
            if (m_depth == 0)
                return false;
            ++m_depth;
            return true;
        }
        bool end_array() override
        {
            --m_depth;
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    private:
        bool keep(Value value)
        {
            if (m_depth == 1)
                m_values[m_key] = std::move(value);
            return true;
        }

        ValueMap& m_values;
        std::string m_key;
        int m_depth { 0 };
    };

}

UserDefaultsFile UserDefaultsFile::read(const std::string& text)
{
    UserDefaultsFile file;
    auto json = Json::parse(text, nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
        for (auto& [key, value] : json.items()) {
            if (auto plain = storable(value))
                file.values[key] = std::move(*plain);
            else
                file.others[key] = value.dump();
        }
        return file;
    }
    file.whole = false;
    Salvage salvage(file.values);
    Json::sax_parse(text, &salvage, nlohmann::detail::input_format_t::json, false);
    return file;
}

}
