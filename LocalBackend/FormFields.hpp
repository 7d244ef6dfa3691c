#pragma once
// The fields of an application/x-www-form-urlencoded body, decoded ("+" is a space, %XX a byte) and
// kept in the order they came.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FormFields {
public:
    using Field = std::pair<std::string, std::string>;

    FormFields() = default;
    explicit FormFields(std::vector<Field> fields) : fields_(std::move(fields)) {}

    // Nullopt for a "%" without two hexadecimal digits after it and for a name given twice, which
    // would leave the signed text ambiguous.
    static std::optional<FormFields> parse(std::string_view body);

    const std::string* find(const std::string& name) const;
    bool has(const std::string& name) const { return find(name) != nullptr; }
    // The empty text when absent.
    std::string value(const std::string& name) const;
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};
