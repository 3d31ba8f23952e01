/*
 * Turns scanner models into a property tree for JSON and back. One `keys` overload per type lists
 * its members by name, and `write_value` or `read_value` walks that list with a visitor that
 * writes or reads each member. `with_copy` picks the model's class from its type code, which also
 * decides the top-level key. The lists leave out the offsets and tables that are derived from the
 * listed members, so reading ends with `precompute` before the result replaces the model.
 */
#include <beamio/scanmech/description.hpp>

#include <beamio/scanmech/distortion.hpp>
#include <beamio/scanmech/gimbalmountmirror.hpp>

#include <istream>
#include <iterator>

namespace beamio {
namespace {

// The keys of each object, in order. `key` is a reader or a writer.

#define KEY(member) key(#member, object.member)

void keys(auto key, facet_plane& object) { KEY(normal), KEY(dist); }

void keys(auto key, rotation_node& object) { KEY(t_rot_angle), KEY(s_rot_angle); }

void keys(auto key, scanmech& object) { KEY(range_unit), KEY(line_circle_count), KEY(frame_circle_count); }

void keys(auto key, mirrorwheel& object) {
    // The cast selects the base class's list; without it the call would choose this same overload
    // and recurse without end. The base's keys come first and at the same level, not in a nested
    // object.
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(mirror_axis_origin), KEY(mirror_axis_direction);
    KEY(line_angle_0), KEY(facets);
}

void keys(auto key, wedge& object) {
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(wedge_axis_origin), KEY(wedge_axis_direction);
    KEY(facet1_direction), KEY(facet2_direction), KEY(facet_distance), KEY(refraction_index);
}

void keys(auto key, gimbalmountmirror& object) {
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(line_mirror_axis_origin), KEY(line_mirror_axis_direction);
    KEY(frame_mirror_axis_origin), KEY(frame_mirror_axis_direction), KEY(facet_direction), KEY(facet_distance);
}

void keys(auto key, mirrorwheel_exitpane& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(exit_pane_thickness), KEY(exit_pane_index), KEY(exit_pane_direction);
}

void keys(auto key, mirrorwheel_deflection& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(deflection_mirror_origin), KEY(deflection_mirror_direction);
}

void keys(auto key, mirrorwheel_biaxial& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(aperture_direction), KEY(biaxial_shift);
}

void keys(auto key, mirrorwheel_nodding& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(nodding_axis_origin), KEY(nodding_axis_direction), KEY(nodding_facet);
}

// The distortion table and the inverse step are left out because `build_table` computes them from
// these members.
void keys(auto key, window_correction& object) {
    KEY(t_axis), KEY(s_axis), KEY(angle_sin_min), KEY(angle_sin_inc), KEY(nodes);
}

void keys(auto key, cone_correction& object) { KEY(cone_axis_direction), KEY(beam_direction_0), KEY(nodes); }

template <class Model, class Correction, int TypeCode>
void keys(auto key, distorted<Model, Correction, TypeCode>& object) {
    // Model and correction share one flat object, so the model's own keys and `nodes` stand side
    // by side.
    keys(key, static_cast<Model&>(object));
    keys(key, static_cast<Correction&>(object));
}

#undef KEY

template <class Number>
void put_numbers(ptree& array, std::initializer_list<Number> numbers) {
    for (const Number number : numbers)
        add_element(array).put_value(number);
}

/// Further elements are ignored.
template <class Number>
void get_numbers(const ptree& array, std::initializer_list<Number*> numbers) {
    // Checked before the loop, which steps the iterator once for each wanted number and would
    // otherwise run past the end.
    if (array.size() < numbers.size())
        throw boost::property_tree::ptree_bad_data("conversion of data failed: too few elements", array.data());
    auto element = array.begin();
    for (Number* number : numbers)
        *number = get_number<Number>(element++->second);
}

// `value` is not const because `keys` takes plain references, one list serving both directions. A
// `shift_point` has no key list, hence its own branch, which writes range and shift as an array of
// two numbers.
template <class T>
void write_value(ptree& tree, T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
        tree.put_value(value);
    } else if constexpr (std::is_same_v<T, shift_point>) {
        put_numbers(tree, {value.range, value.shift});
    } else if constexpr (requires { value.begin(); }) {
        for (auto& element : value)
            write_value(add_element(tree), element);
    } else {
        // A vec3 has no `keys` overload, so it is caught here, where its name is still at hand.
        const auto write_key = [&]<class Member>(const char* name, Member& member) {
            if constexpr (std::is_same_v<Member, vec3>)
                put_vector3(tree, name, member);
            else
                write_value(tree.add_child(name, {}), member);
        };
        keys(write_key, value);
    }
}

template <class T>
void read_value(const ptree& tree, T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
        value = get_number<T>(tree);
    } else if constexpr (std::is_same_v<T, shift_point>) {
        get_numbers(tree, {&value.range, &value.shift});
    } else if constexpr (requires { value.begin(); }) {
        // The value comes from a copy of the model's present state; without this, the elements
        // read would be appended to the old ones.
        value.clear();
        for (const auto& element : tree)
            read_value(element.second, value.emplace_back());
    } else {
        // A missing `nodes` reads as an empty table. For any other missing key `get_child` throws,
        // so a description has to be complete, while keys that no list names are ignored.
        const auto read_key = [&]<class Member>(const std::string& name, Member& member) {
            if constexpr (std::is_same_v<Member, vec3>)
                member = get_vector3(tree, name);
            else
                read_value(name == "nodes" ? tree.get_child(name, empty_ptree) : tree.get_child(name), member);
        };
        keys(read_key, value);
    }
}

/// Calls `use` with the name of the model's class and a copy of the model as that class.
void with_copy(const scanmech& model, auto use) {
// The class name itself becomes the key in the description, so renaming a class changes the
// format. The cast relies on `type_code` telling the true class.
#define CLASS(code, name)                                                                                              \
    case code: return use(#name, static_cast<const name&>(model))
    switch (model.type_code()) {
    case 0:
        return use("unknown", model);
        CLASS(1, mirrorwheel);
        CLASS(2, wedge);
        CLASS(3, mirrorwheel_exitpane);
        CLASS(4, mirrorwheel_deflection);
        CLASS(5, mirrorwheel_biaxial);
        CLASS(7, mirrorwheel_nodding);
        CLASS(8, gimbalmountmirror);
        CLASS(9, mirrorwheel_deflection_windowdistortion);
        CLASS(10, mirrorwheel_windowdistortion);
        CLASS(11, wedge_scanconedistortion);
        CLASS(12, mirrorwheel_scanconedistortion);
    }
#undef CLASS
}

} // namespace

vec3 get_vector3(const ptree& tree, const std::string& key) {
    vec3 v;
    get_numbers(tree.get_child(key), {&v.x, &v.y, &v.z});
    return v;
}

void put_vector3(ptree& tree, const std::string& key, const vec3& v) {
    put_numbers(tree.add_child(key, {}), {v.x, v.y, v.z});
}

ptree description_of(const scanmech& model) {
    ptree description;
    with_copy(model, [&](const char* name, auto copy) { write_value(description.add_child(name, {}), copy); });
    return description;
}

void read_description(const ptree& description, scanmech& model) {
    // Reading and `precompute` work on a copy and the assignment comes last, so if either throws,
    // the model keeps its former members.
    with_copy(model, [&]<class Model>(const char* name, Model copy) {
        read_value(description.get_child(name), copy);
        copy.precompute();
        static_cast<Model&>(model) = std::move(copy);
    });
}

std::ostream& operator<<(std::ostream& out, const scanmech& model) {
    print_json(out, description_of(model), true);
    return out;
}

std::istream& operator>>(std::istream& in, scanmech& model) {
    // Takes the stream to its end, so nothing else can follow the model in it. The text must name
    // the class that `model` already has, since reading cannot change the class.
    read_description(parse_json({std::istreambuf_iterator<char>(in), {}}), model);
    return in;
}

} // namespace beamio
