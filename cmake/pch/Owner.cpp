// The precompiled header is made from this target; nothing of it is linked.
