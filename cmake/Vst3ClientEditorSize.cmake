# Changes to the framework's VST3 client (see cmake/Vst3ClientPatch.cmake, which includes this file):
# the sizes and content scale factors a host hands the editor view.
#
#   - onSize constrains the host's rectangle as checkSizeConstraint does (the editor's size limits and
#     aspect ratio) and the view takes that size; getSize reports it. No rectangle, however large,
#     inverted or negative, overflows or reaches the editor unconstrained, so memory stays bounded.
#   - setContentScaleFactor refuses a factor that is not a finite positive number (kResultFalse,
#     nothing changes) and limits the others to 0.25 to 8.
#   - A scale change keeps the editor's own size, and host pixels are the editor's size times the
#     scale rounded to the nearest pixel: going back to a factor gives back the same size.
#   - No exception leaves onSize, checkSizeConstraint or setContentScaleFactor.

kalustra_vst3_change("editor view: onSize takes a constrained size" [==[
        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);

                if (component != nullptr)
                {
                    component->setSize (rect.getWidth(), rect.getHeight());
]==] [==[
        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            // Kalustra: the view takes the size checkSizeConstraint gives for the host's rectangle,
            // whatever the host passes, and getSize reports it. The editor is sized under the
            // message manager's lock, as a scale change is, and no exception leaves the call.
            if (newSize != nullptr && component != nullptr && component->pluginEditor != nullptr)
            {
                try
                {
                   #if JUCE_LINUX || JUCE_BSD
                    const MessageManagerLock mmLock;
                   #endif

                    component->setEditorSize (getConstrainedEditorSize (*newSize));

                    const auto taken = component->getSizeToContainChild();
                    rect = ViewRect { 0, 0, taken.getWidth(), taken.getHeight() };

                    if (auto* peer = component->getPeer())
                        peer->updateBounds();
                }
                catch (...)
                {
                    return kInternalError;
                }

                return kResultTrue;
            }

            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);

                if (component != nullptr)
                {
                    component->setSize (rect.getWidth(), rect.getHeight());
]==])

kalustra_vst3_change("editor view: checkSizeConstraint without overflow, shared with onSize" [==[
        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
            {
                if (auto* editor = component->pluginEditor.get())
                {
                    if (canResize() == kResultFalse)
                    {
                        // Ableton Live will call checkSizeConstraint even if the view returns false
                        // from canResize. Set the out param to an appropriate size for the editor
                        // and return.
                        auto constrainedRect = component->getLocalArea (editor, editor->getLocalBounds())
                                                        .getSmallestIntegerContainer();

                        *rectToCheck = convertFromHostBounds (*rectToCheck);
                        rectToCheck->right  = rectToCheck->left + roundToInt (constrainedRect.getWidth());
                        rectToCheck->bottom = rectToCheck->top  + roundToInt (constrainedRect.getHeight());
                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                    else if (auto* constrainer = editor->getConstrainer())
                    {
                        *rectToCheck = convertFromHostBounds (*rectToCheck);

                        auto editorBounds = editor->getLocalArea (component.get(),
                                                                  Rectangle<int>::leftTopRightBottom (rectToCheck->left, rectToCheck->top,
                                                                                                      rectToCheck->right, rectToCheck->bottom).toFloat());

                        auto minW = (float) constrainer->getMinimumWidth();
                        auto maxW = (float) constrainer->getMaximumWidth();
                        auto minH = (float) constrainer->getMinimumHeight();
                        auto maxH = (float) constrainer->getMaximumHeight();

                        auto width  = jlimit (minW, maxW, editorBounds.getWidth());
                        auto height = jlimit (minH, maxH, editorBounds.getHeight());

                        auto aspectRatio = (float) constrainer->getFixedAspectRatio();

                        if (aspectRatio != 0.0)
                        {
                            bool adjustWidth = (width / height > aspectRatio);

                            if (getHostType().type == PluginHostType::SteinbergCubase9)
                            {
                                auto currentEditorBounds = editor->getBounds().toFloat();

                                if (currentEditorBounds.getWidth() == width && currentEditorBounds.getHeight() != height)
                                    adjustWidth = true;
                                else if (currentEditorBounds.getHeight() == height && currentEditorBounds.getWidth() != width)
                                    adjustWidth = false;
                            }

                            if (adjustWidth)
                            {
                                width = height * aspectRatio;

                                if (width > maxW || width < minW)
                                {
                                    width = jlimit (minW, maxW, width);
                                    height = width / aspectRatio;
                                }
                            }
                            else
                            {
                                height = width / aspectRatio;

                                if (height > maxH || height < minH)
                                {
                                    height = jlimit (minH, maxH, height);
                                    width = height * aspectRatio;
                                }
                            }
                        }

                        auto constrainedRect = component->getLocalArea (editor, Rectangle<float> (width, height))
                                                  .getSmallestIntegerContainer();

                        rectToCheck->right  = rectToCheck->left + roundToInt (constrainedRect.getWidth());
                        rectToCheck->bottom = rectToCheck->top  + roundToInt (constrainedRect.getHeight());

                        *rectToCheck = convertToHostBounds (*rectToCheck);
                    }
                }

                return kResultTrue;
            }

            jassertfalse;
            return kResultFalse;
        }
]==] [==[
        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            // Kalustra: the size onSize takes for this rectangle (see getConstrainedEditorSize), at
            // the rectangle's top left, moved back where the size would not fit in the host's
            // coordinates.
            if (rectToCheck != nullptr && component != nullptr && component->pluginEditor != nullptr)
            {
                try
                {
                    const auto hostSize = getHostSize (getConstrainedEditorSize (*rectToCheck));
                    const auto limit = std::numeric_limits<Steinberg::int32>::max();

                    rectToCheck->left   = jmin (rectToCheck->left, limit - hostSize.right);
                    rectToCheck->top    = jmin (rectToCheck->top,  limit - hostSize.bottom);
                    rectToCheck->right  = rectToCheck->left + hostSize.right;
                    rectToCheck->bottom = rectToCheck->top  + hostSize.bottom;
                    return kResultTrue;
                }
                catch (...)
                {
                    return kInternalError;
                }
            }

            if (rectToCheck != nullptr && component != nullptr)
                return kResultTrue;

            jassertfalse;
            return kResultFalse;
        }

        // Kalustra: the editor's size, in its own units, for a host rectangle: within the editor's
        // size limits and aspect ratio when it is resizable (the framework's own constraint, which
        // checkSizeConstraint applied), its current size when it is not or when the rectangle has
        // the size the view reports (a host answering resizeView, whose pixels at a scale cannot
        // carry every editor size). The host's extents are read as wide numbers, so an inverted,
        // negative or huge rectangle neither overflows nor reaches the editor. Needs the component
        // and its editor.
        Rectangle<int> getConstrainedEditorSize (const ViewRect& hostRect)
        {
            auto* editor = component->pluginEditor.get();
            const auto currentHostSize = getHostSize (editor->getLocalBounds());

            if (canResize() == kResultFalse
                || ((int64) hostRect.right - hostRect.left == currentHostSize.right
                    && (int64) hostRect.bottom - hostRect.top == currentHostSize.bottom))
                return editor->getLocalBounds();

            const auto desktopScale = (double) Desktop::getInstance().getGlobalScaleFactor();
            const auto hostExtent = [desktopScale] (Steinberg::int32 from, Steinberg::int32 to)
            {
                return (float) jlimit (0.0, 1.0e9, ((double) to - (double) from) / desktopScale);
            };

            auto editorBounds = editor->getLocalArea (component.get(),
                                                      Rectangle<float> (hostExtent (hostRect.left, hostRect.right),
                                                                        hostExtent (hostRect.top, hostRect.bottom)));

            auto* constrainer = editor->getConstrainer();

            if (constrainer == nullptr)
                return { jlimit (1, maxUnconstrainedSize, roundToInt (editorBounds.getWidth())),
                         jlimit (1, maxUnconstrainedSize, roundToInt (editorBounds.getHeight())) };

            auto minW = (float) jmax (1, constrainer->getMinimumWidth());
            auto maxW = (float) jmax (1, constrainer->getMaximumWidth());
            auto minH = (float) jmax (1, constrainer->getMinimumHeight());
            auto maxH = (float) jmax (1, constrainer->getMaximumHeight());

            auto width  = jlimit (minW, maxW, editorBounds.getWidth());
            auto height = jlimit (minH, maxH, editorBounds.getHeight());

            auto aspectRatio = (float) constrainer->getFixedAspectRatio();

            if (aspectRatio > 0.0f)
            {
                bool adjustWidth = (width / height > aspectRatio);

                if (getHostType().type == PluginHostType::SteinbergCubase9)
                {
                    auto currentEditorBounds = editor->getBounds().toFloat();

                    if (currentEditorBounds.getWidth() == width && currentEditorBounds.getHeight() != height)
                        adjustWidth = true;
                    else if (currentEditorBounds.getHeight() == height && currentEditorBounds.getWidth() != width)
                        adjustWidth = false;
                }

                if (adjustWidth)
                {
                    width = height * aspectRatio;

                    if (width > maxW || width < minW)
                    {
                        width = jlimit (minW, maxW, width);
                        height = width / aspectRatio;
                    }
                }
                else
                {
                    height = width / aspectRatio;

                    if (height > maxH || height < minH)
                    {
                        height = jlimit (minH, maxH, height);
                        width = height * aspectRatio;
                    }
                }
            }

            return { jmax (1, roundToInt (width)), jmax (1, roundToInt (height)) };
        }

        // Kalustra: the host's size (right and bottom; left and top zero) of an editor size.
        ViewRect getHostSize (Rectangle<int> editorSize) const
        {
            const auto pixels = component->getLocalArea (component->pluginEditor.get(), editorSize.toFloat()).toNearestInt();
            const auto hostSize = convertToHostBounds ({ 0, 0, pixels.getWidth(), pixels.getHeight() });
            return { 0, 0, jmax (0, hostSize.right), jmax (0, hostSize.bottom) };
        }

        // Kalustra: the largest side an editor without size limits takes from the host.
        static constexpr int maxUnconstrainedSize = 16384;
]==])

kalustra_vst3_change("editor view: content scale factors within a range a screen uses" [==[
        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
           #if ! JUCE_MAC
            const auto scaleToApply = [&]
]==] [==[
        // Kalustra: the content scale factors the view takes; others are limited to this range.
        static constexpr Steinberg::IPlugViewContentScaleSupport::ScaleFactor minScaleFactor = 0.25f, maxScaleFactor = 8.0f;

        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
           #if ! JUCE_MAC
            // Kalustra: a factor that is not a finite positive number is refused and changes
            // nothing; others are limited to a range a screen can use. No exception leaves the call.
            if (! (std::isfinite (factor) && factor > 0.0f))
                return kResultFalse;

            const auto scaleToApply = [&]
]==])

kalustra_vst3_change("editor view: setContentScaleFactor applies the limited factor" [==[
                return factor;
               #endif
            }();

            applyScaleFactor (scaleFactor.withHost (scaleToApply));

            return kResultTrue;
]==] [==[
                return factor;
               #endif
            }();

            try
            {
                applyScaleFactor (scaleFactor.withHost (jlimit (minScaleFactor, maxScaleFactor, scaleToApply)));
            }
            catch (...)
            {
                return kInternalError;
            }

            return kResultTrue;
]==])

kalustra_vst3_change("editor view: host pixels are the editor's size times the scale, rounded" [==[
            juce::Rectangle<int> getSizeToContainChild()
            {
                if (pluginEditor != nullptr)
                    return getLocalArea (pluginEditor.get(), pluginEditor->getLocalBounds());

                return {};
            }
]==] [==[
            juce::Rectangle<int> getSizeToContainChild()
            {
                // Kalustra: the editor's size times its scale, rounded to the nearest pixel. The
                // framework took the smallest integer rectangle containing it, which a float error
                // above a whole number makes one pixel larger; a host that answers with that size
                // then grew the editor by a pixel at every round trip.
                if (pluginEditor != nullptr)
                    return getLocalArea (pluginEditor.get(), pluginEditor->getLocalBounds().toFloat()).toNearestInt();

                return {};
            }
]==])

kalustra_vst3_change("editor view: a scale change keeps the editor's own size" [==[
            void setEditorScaleFactor (float scale)
            {
                if (pluginEditor != nullptr)
                {
                    auto prevEditorBounds = pluginEditor->getLocalArea (this, lastBounds);

                    {
                        const ScopedValueSetter<bool> resizingChildSetter (resizingChild, true);

                        pluginEditor->setScaleFactor (scale);
                        pluginEditor->setBounds (prevEditorBounds.withPosition (0, 0));
                    }
]==] [==[
            // Kalustra: gives the editor a size in its own units (see getConstrainedEditorSize) and
            // this component the size that contains it, without telling the host: the host gave it.
            void setEditorSize (juce::Rectangle<int> editorSize)
            {
                if (pluginEditor == nullptr)
                    return;

                {
                    const ScopedValueSetter<bool> resizingChildSetter (resizingChild, true);
                    pluginEditor->setBounds (editorSize.withPosition (0, 0));
                }

                lastBounds = getSizeToContainChild();

                const ScopedValueSetter<bool> resizingParentSetter (resizingParent, true);
                setSize (lastBounds.getWidth(), lastBounds.getHeight());
            }

            void setEditorScaleFactor (float scale)
            {
                if (pluginEditor != nullptr)
                {
                    // Kalustra: the editor keeps its own size; only its scale changes. The framework
                    // carried the size through this component's rounded pixels, which drifted a
                    // little at every change of scale.
                    const auto prevEditorBounds = pluginEditor->getLocalBounds();

                    {
                        const ScopedValueSetter<bool> resizingChildSetter (resizingChild, true);

                        pluginEditor->setScaleFactor (scale);
                        pluginEditor->setBounds (prevEditorBounds.withPosition (0, 0));
                    }
]==])
