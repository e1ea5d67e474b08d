/*
 * Filters the listed endpoints by flow, then by the --endpoint text or, without one, by state and
 * class, and copies the matches out in list order.
 */
#include "tools/doctor/endpoint_scope.h"

namespace lfxhost::doctor {
namespace {

bool InFlow(const EndpointFacts& endpoint, FlowScope flow) {
    // Outside kAll the two tests must agree: for a capture endpoint under a scope other than
    // kRender, false == false lets it in.
    return flow == FlowScope::kAll || (flow == FlowScope::kRender) == (endpoint.flow == Flow::kRender);
}

}  // namespace

bool MatchesEndpoint(const EndpointFacts& endpoint, const std::string& given) {
    const std::string text = Upper(given);
    // The third comparison adds the braces, so a GUID typed without them matches.
    return text == Upper(endpoint.id) || text == Upper(endpoint.guid) || "{" + text + "}" == Upper(endpoint.guid) ||
           text == Upper(endpoint.name);
}

bool SelectEndpoints(const std::vector<EndpointFacts>& listed, const DoctorOptions& options,
                     bool (*namesClass)(const EndpointFacts& endpoint, const std::string& clsid),
                     const std::string& clsid, std::vector<EndpointFacts>* selected, std::string* error) {
    selected->clear();
    // --endpoint looks in every flow unless --flow says which.
    const FlowScope flow = !options.endpoint.empty() && !options.flowGiven ? FlowScope::kAll : options.flow;
    for (const EndpointFacts& endpoint : listed) {
        if (!InFlow(endpoint, flow)) continue;
        // With --endpoint the state is not looked at, so an unplugged endpoint can match. Without
        // it, namesClass is asked last, just for inactive endpoints when --all-states is off.
        const bool wanted = !options.endpoint.empty() ? MatchesEndpoint(endpoint, options.endpoint)
                                                      : options.allStates || endpoint.state == kStateActive ||
                                                            namesClass(endpoint, clsid);
        if (wanted) selected->push_back(endpoint);
    }
    // An empty selection is an error just when --endpoint was given; otherwise the caller gets
    // true and an empty list.
    if (!options.endpoint.empty() && selected->empty()) {
        *error = "no endpoint matches --endpoint '" + options.endpoint + "'";
        return false;
    }
    return true;
}

}  // namespace lfxhost::doctor
