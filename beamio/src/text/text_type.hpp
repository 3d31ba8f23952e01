#pragma once

#include <beamio/packet/layout.hpp>

#include <type_traits>

namespace beamio {

/// Calls `use` with a zero of the type whose stream operators write and read `field`.
/// Fields of up to 8 bits go as `int` or `unsigned`, since a stream would take an 8-bit type for a character.
template <class Use>
void with_text_type(const field_layout& field, Use use) {
    const auto integer = [&]<class Signed>(Signed zero) {
        field.type == field_type::signed_integer ? use(zero) : use(std::make_unsigned_t<Signed>{});
    };
    if (field.type == field_type::character)
        use(char{});
    else if (field.type == field_type::real)
        field.width == 32 ? use(float{}) : use(double{});
    else if (field.width > 32)
        integer(0LL);
    else if (field.width > 8 && field.width <= 16)
        integer(short{});
    else
        integer(0);
}

} // namespace beamio
